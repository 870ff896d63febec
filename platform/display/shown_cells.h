// What the painter believes the terminal shows of the 80 x 25 screen: each cell, or
// unknown (never drawn, or left by a control whose effect the painter cannot tell), with
// a count of the unknown cells of each row so that a row is compared at a glance.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "platform/display/terminal_frame.h"

namespace platform {

inline std::size_t cellIndex(int row, int column) {  // from 0
    return static_cast<std::size_t>(row) * FrameColumns + static_cast<std::size_t>(column);
}

class ShownCells {
public:
    ShownCells() { forgetAll(); }

    void forgetAll();
    void remember(std::size_t index, const TerminalCell& cell);
    void forget(std::size_t index);
    // A row blanked: every cell `blank`, or unknown.
    void blankRow(int row, const std::optional<TerminalCell>& blank);

    // Whether the cell is known to show `cell`.
    bool shows(std::size_t index, const TerminalCell& cell) const {
        return known_[index] && cells_[index] == cell;
    }
    bool known(std::size_t index) const { return known_[index]; }
    const TerminalCell& at(std::size_t index) const { return cells_[index]; }

    // Whether the terminal's row `shownRow` shows the frame's row `row` of `cells`, every
    // cell known.
    bool rowShows(int shownRow, const std::array<TerminalCell, FrameCells>& cells, int row) const;
    // The cells of the frame's row `row` that the terminal's row `shownRow` does not show.
    int cellsToDraw(int shownRow, const std::array<TerminalCell, FrameCells>& cells, int row) const;

    // The rows from `top` to `bottom` moved up `count` by the terminal, the rows that come
    // in at the bottom blanked.
    void scrollUp(int top, int bottom, int count, const std::optional<TerminalCell>& blank);

private:
    std::array<TerminalCell, FrameCells> cells_{};
    std::array<bool, FrameCells> known_{};
    std::array<int, FrameRows> unknownInRow_{};
};

}  // namespace platform
