// What the painter believes the terminal shows of the 80 x 25 screen. Each cell is known,
// or unknown (never drawn, or left by a control whose effect the painter cannot tell).
// A count of unknown cells per row lets a row be compared quickly.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "platform/display/terminal_frame.h"

namespace platform {

// The index of a cell in a frame's cells, row and column from 0.
inline std::size_t cellIndex(int row, int column) {
    return static_cast<std::size_t>(row) * FrameColumns + static_cast<std::size_t>(column);
}

class ShownCells {
public:
    ShownCells() { forgetAll(); }

    // Marks every cell unknown.
    void forgetAll();
    // Records that the cell shows `cell`.
    void remember(std::size_t index, const TerminalCell& cell);
    // Marks the cell unknown.
    void forget(std::size_t index);
    // Marks a row blanked: every cell `blank`, or unknown when `blank` is none.
    void blankRow(int row, const std::optional<TerminalCell>& blank);

    // True when the cell is known to show `cell`.
    bool shows(std::size_t index, const TerminalCell& cell) const {
        return known_[index] && cells_[index] == cell;
    }
    // Whether the cell is known, and what it shows when it is.
    bool known(std::size_t index) const { return known_[index]; }
    const TerminalCell& at(std::size_t index) const { return cells_[index]; }

    // True when the terminal's row `shownRow` is known to show row `row` of `cells`.
    bool rowShows(int shownRow, const std::array<TerminalCell, FrameCells>& cells, int row) const;
    // How many cells of row `row` of `cells` the terminal's row `shownRow` does not show.
    int cellsToDraw(int shownRow, const std::array<TerminalCell, FrameCells>& cells, int row) const;

    // Records that the terminal moved rows `top` to `bottom` up by `count`; the rows that
    // come in at the bottom are blanked.
    void scrollUp(int top, int bottom, int count, const std::optional<TerminalCell>& blank);

private:
    std::array<TerminalCell, FrameCells> cells_{};
    std::array<bool, FrameCells> known_{};
    std::array<int, FrameRows> unknownInRow_{};
};

}  // namespace platform
