// Makes the frame the platform draws: the shown page's cells, cursor, border and bells,
// copied into the platform's frame record. The terminal code sees nothing else of the
// screen.
#pragma once

#include "platform/display/terminal_frame.h"
#include "screen/console.h"

namespace screen {

// The frame of the shown page. Its cursor is where cursorRow and cursorColumn say (during
// a pending wrap: column 1 of the row the next character goes to).
platform::TerminalFrame shownFrame(const Console& console);

}  // namespace screen
