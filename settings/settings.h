// The settings record: eleven screen colours, the serial port, the baud rate and the
// divider column, and the colours in use.
//
// Principle of operation. The record is read from "KORVEX.DAT" at every start, which is
// created and given the defaults where it is missing or short (settings/settings_file),
// and stays open for the run; the colour editor (settings/color_editor) and the port
// dialog write their parts back at once. Drawing takes its colours from the palette,
// which applyColors copies from the record.
// Owns: Settings, the palette, the open settings file and the editor's place
// (settings/settings_state.h). Calls: the file layer of platform/ (its faults turned into
// the system's codes by core/fault_codes), the screen's operations, the key waits and the
// error handler of core/.
#pragma once

#include "settings/settings_state.h"

struct System;

namespace settings {

Settings defaultSettings();

// The colour in use for a role.
int colorOf(const System& system, ColorRole role);

}  // namespace settings
