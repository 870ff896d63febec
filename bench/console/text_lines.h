// The text a controller floods the line with: numbered lines of printable characters,
// each distinct, ended by CR LF; and the check that a screen shows the last of them
// exactly, as they wrap in the area they are shown in.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace e2e {
class TerminalSession;
}

namespace bench {

// As many lines of `length` printable characters ("L0000012 " and a run of the
// printable ASCII characters) as fit in `bytes` with their CR LF.
std::vector<std::string> numberedLines(std::size_t bytes, std::size_t length);

// The lines, each followed by CR LF.
std::string asReceived(const std::vector<std::string>& lines);

// The part of the screen where a program shows what it receives: columns and rows from 1.
struct Pane {
    int firstColumn = 1;
    int lastColumn = 80;
    int topRow = 1;
    int bottomRow = 25;
};

// True when the pane shows the last of `lines` exactly: each line wrapped at the pane's
// width, the last one ending on the pane's lowest row that is not blank, and every row
// above it up to the pane's top filled by the lines before, in order. A line whose
// length is a multiple of the pane's width would wrap ambiguously; the caller avoids it.
bool paneShowsTail(const e2e::TerminalSession& terminal, const Pane& pane,
                   const std::vector<std::string>& lines);

// The text of a row between two columns (from 1), trailing blanks removed.
std::string paneRow(const e2e::TerminalSession& terminal, int row, int firstColumn, int lastColumn);

}  // namespace bench
