// A system as start-up leaves it before any activity: the default settings in force and
// the error handler armed; and a page shown the way an activity shows its own.
#pragma once

struct System;

namespace support {

// The default settings with their colours in use, and the error handler armed.
void useDefaultsArmed(System& system);

// `page` the current and selected page, printing in its work area in the work colours.
void showWorkPage(System& system, int page);

}  // namespace support
