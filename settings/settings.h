// The settings record: eleven screen colours, the serial port, the baud rate and the
// divider column, and the colours in use.
#pragma once

#include "settings/settings_state.h"

struct System;

namespace settings {

Settings defaultSettings();

// The colour in use for a role.
int colorOf(const System& system, ColorRole role);

}  // namespace settings
