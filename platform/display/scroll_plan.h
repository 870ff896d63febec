// The scroll plan: which bands of rows the terminal moves up, and by how many, so that
// fewer cells are left to draw. A pure function of the rows the terminal shows and the
// rows the next frame wants; the painter (platform/display/frame_painter) sends each step and then
// draws what still differs.
//
// A band starts at a row that differs now and is shown exactly some rows further down; it
// reaches as far down as pays, the rows that come in at its bottom counted as blanks in
// their own colours. Only upward moves: the screen scrolls no other way. A step is taken
// only when it spares enough cells to be worth its bytes, and a frame takes a few at most
// (replies may arrive in two places at once). After each step the plan goes on from what
// the terminal then shows: the band moved, its new rows as `blank` says.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "platform/display/shown_cells.h"
#include "platform/display/terminal_frame.h"

namespace platform {

// The rows top..bottom (from 0) move up `count`: row r shows what row r + count showed,
// and the bottom `count` rows come in blank.
struct ScrollStep {
    int top = 0, bottom = 0, count = 0;

    bool operator==(const ScrollStep&) const = default;
};

// What a row a scroll brings in shows, given the frame's cell whose colours the blanks are
// made in (the first cell of the first row that comes in): a cell, or unknown.
using ScrolledInBlank = std::function<std::optional<TerminalCell>(const TerminalCell& incoming)>;

// The steps, in order; none when no scroll pays.
std::vector<ScrollStep> planScrolls(const ShownCells& shown,
                                    const std::array<TerminalCell, FrameCells>& wanted,
                                    const ScrolledInBlank& blank);

// The cell of the frame whose colours the rows that come in with `step` are blanked in.
const TerminalCell& incomingCell(const std::array<TerminalCell, FrameCells>& wanted,
                                 const ScrollStep& step);

}  // namespace platform
