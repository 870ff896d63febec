// The settings: eleven screen colours, the serial port, the baud rate and the divider
// column, kept in the settings file "KORVEX.DAT", 14 records of 12 bytes in the current
// directory.
//
// Principle of operation. The record is read from "KORVEX.DAT" at every start, which is
// created and given the defaults (those of a new Settings) where it is missing or short,
// and stays open for the run; the colour editor (settings/color_editor) and the port
// dialog write their parts back at once. A save that finds the file removed or replaced
// since the load (with the working directory, say) makes KORVEX.DAT again and writes all
// the settings into it, or reports that it cannot. Drawing takes its colours from the
// palette (screen::colorOf), which applyColors copies from the record, and the divider its
// column, which applyDividerColumn copies; the colour editor keeps the column it gives the
// divider in the record.
// Owns: Settings, the open settings file and the editor's place
// (settings/settings_state.h). Calls: the file layer of platform/ (its faults turned into
// the system's codes by core/fault_codes), the screen's operations and the error handler
// (screen/error_message), the key waits of core/.
#pragma once

struct System;

namespace settings {

inline constexpr const char* SettingsFileName = "KORVEX.DAT";
inline constexpr int RecordLength = 12;
inline constexpr int RecordCount = 14;

// Each write goes to the file at once, a record at a time, and a failed one is reported
// on its own; what a load repaired and what a save wrote is then synced to the disk, once,
// when all its records are written.

// Opens (or creates) the file, reads the 14 records and writes the defaults when one is
// missing. The file stays open.
void loadSettings(System& system);
// The record's colours into the palette, and its column into the divider's record: what
// the screen draws with from then on.
void applyColors(System& system);
void applyDividerColumn(System& system);
// Records 1-11, then 14.
void saveColorSettings(System& system);
// Records 12, then 13.
void savePortSettings(System& system);
void closeSettingsFile(System& system);

}  // namespace settings
