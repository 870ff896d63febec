// The shown page as a frame for the platform to draw: the console model's cells, cursor,
// border and bells copied into the platform's plain frame record, which is all the
// terminal code ever sees of the screen.
#pragma once

#include "platform/display/terminal_frame.h"
#include "screen/console.h"

namespace screen {

// The cursor stands where cursorRow and cursorColumn say (during a pending wrap: column 1
// of the row the next character goes to).
platform::TerminalFrame shownFrame(const Console& console);

}  // namespace screen
