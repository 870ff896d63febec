// The scroll plan: which bands of rows the terminal should move up, and by how many, so
// that fewer cells are left to draw. A pure function of what the terminal shows and what
// the next frame wants. The painter (platform/display/frame_painter) sends each step, then
// draws what still differs.
//
// A band starts at a row that differs now and is shown exactly some rows further down. It
// extends down as far as it pays; the rows that come in at its bottom count as blanks in
// their own colours. Moves are upward only, since the screen scrolls no other way. A step
// is taken only when it saves enough cells to be worth its bytes, and a frame takes a few
// at most (replies may arrive in two places at once). Each step is planned from what the terminal
// shows after the one before: the band moved, its new rows as `blank` says.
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

// What a row brought in by a scroll shows: a cell, or none when unknown. `incoming` is
// the frame cell whose colours the blanks take (the first cell of the first row that
// comes in).
using ScrolledInBlank = std::function<std::optional<TerminalCell>(const TerminalCell& incoming)>;

// The steps, in order; empty when no scroll pays.
std::vector<ScrollStep> planScrolls(const ShownCells& shown,
                                    const std::array<TerminalCell, FrameCells>& wanted,
                                    const ScrolledInBlank& blank);

// The frame cell whose colours the rows brought in by `step` are blanked in.
const TerminalCell& incomingCell(const std::array<TerminalCell, FrameCells>& wanted,
                                 const ScrollStep& step);

}  // namespace platform
