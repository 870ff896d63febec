// The screen a terminal session shows, written out in PC terms: each cell's character and
// its PC colours, and the cursor. This text form is what docs/screens keeps beside each
// picture of the operator's guide; tools/render_screens.py draws the pictures from it.
//
// The form: a header line; "cursor ROW COLUMN" or "cursor hidden"; the 25 rows of
// characters, each framed by "|" so that trailing blanks stay visible; "foreground" and
// 25 rows of one hexadecimal digit per cell (the PC colour 0-F); "background" and 25 rows
// of one digit per cell (the PC colour 0-7, plus 8 when the cell blinks, as in the high
// half of a PC attribute byte).
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>

#include "tests/e2e/terminal_session.h"

namespace e2e {

inline constexpr int DumpRows = 25;
inline constexpr int DumpColumns = 80;

// The PC colour (0-15) that the program's renderer shows as this terminal colour; -1
// for a colour that is none of the sixteen.
int pcColorOf(const VTermColor& color);

// The text form of the session's top-left 80 x 25 cells, under the given name.
std::string screenDump(const TerminalSession& session, std::string_view name);

// The lines in which two dumps differ, each as "line N" with both texts, for a failure
// message; at most `limit` of them.
std::string dumpDifferences(std::string_view expected, std::string_view actual, int limit = 8);

}  // namespace e2e
