// The settings file. settings/ keeps the operator's settings: eleven screen colours, the
// serial port, the baud rate and the divider column. They live in "KORVEX.DAT" in the
// current directory, 14 records of 12 bytes. The folder also holds the colour editor
// (settings/color_editor.h). It owns Settings, the open settings file and the editor's
// state (settings/settings_state.h). It calls the platform's file layer, the screen
// operations, the error handler and core/'s key waits.
//
// The file is read at every start and stays open for the run. If it is missing or short,
// it is created and given the defaults (those of a new Settings). The colour editor and the
// port dialog write their parts back at once. If a save finds the file removed or replaced
// since the load (for example with the working directory), it makes KORVEX.DAT again and
// writes all the settings, or reports that it cannot.
//
// The screen draws with the palette and the divider's own column. applyColors and
// applyDividerColumn copy them from the settings; the colour editor stores the column it
// moves the divider to back into the settings.
#pragma once

struct System;

namespace settings {

inline constexpr const char* SettingsFileName = "KORVEX.DAT";
inline constexpr int RecordLength = 12;
inline constexpr int RecordCount = 14;

// A save writes to the file at once, a record at a time, and reports each failed write.
// A load writes the defaults in one piece, and record by record if that fails. Whatever a
// load or a save wrote is synced to the disk once, after its last record.

// Opens (or creates) the file and reads the 14 records. When one is missing, every setting
// gets its default and all are written. The file stays open. Failures are reported.
void loadSettings(System& system);
// Copy the settings' colours into the palette and the column into the divider's record;
// the screen draws with these from then on.
void applyColors(System& system);
void applyDividerColumn(System& system);
// Writes records 1-11 (the colours), then 14 (the divider column).
void saveColorSettings(System& system);
// Writes records 12 (the port), then 13 (the baud rate).
void savePortSettings(System& system);
void closeSettingsFile(System& system);

}  // namespace settings
