// The settings file "KORVEX.DAT": 14 records of 12 bytes in the current directory.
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
// The defaults into memory and into the file, record by record.
void writeDefaultSettings(System& system);
void applyColors(System& system);
// Records 1-11, then 14.
void saveColorSettings(System& system);
// Records 12, then 13.
void savePortSettings(System& system);
void closeSettingsFile(System& system);

}  // namespace settings
