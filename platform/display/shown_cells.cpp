/*
 * Keeps a model of the screen as cell contents, a known flag for each cell and a count of unknown
 * cells for each row. The count must always equal the false flags in its row, since rowShows
 * trusts it alone. Single cells therefore change through remember and forget, while forgetAll and
 * scrollUp set flags and counts together.
 */
#include "platform/display/shown_cells.h"

#include <algorithm>
#include <cstring>

namespace platform {

void ShownCells::forgetAll() {
    known_.fill(false);
    unknownInRow_.fill(FrameColumns);
}

void ShownCells::remember(std::size_t index, const TerminalCell& cell) {
    cells_[index] = cell;
    if (!known_[index]) {
        known_[index] = true;
        --unknownInRow_[index / FrameColumns];
    }
}

void ShownCells::forget(std::size_t index) {
    if (known_[index]) {
        known_[index] = false;
        ++unknownInRow_[index / FrameColumns];
    }
}

void ShownCells::blankRow(int row, const std::optional<TerminalCell>& blank) {
    for (int column = 0; column < FrameColumns; ++column) {
        const std::size_t index = cellIndex(row, column);
        if (blank) {
            remember(index, *blank);
        } else {
            forget(index);
        }
    }
}

bool ShownCells::rowShows(int shownRow, const std::array<TerminalCell, FrameCells>& cells,
                          int row) const {
    // Four one-byte members leave no padding, so equal bytes mean equal cells. A single unknown
    // cell fails the row, even when its old contents happen to match.
    static_assert(sizeof(TerminalCell) == 4, "cells are compared as bytes");
    return unknownInRow_[static_cast<std::size_t>(shownRow)] == 0 &&
           std::memcmp(cells.data() + cellIndex(row, 0), cells_.data() + cellIndex(shownRow, 0),
                       sizeof(TerminalCell) * FrameColumns) == 0;
}

int ShownCells::cellsToDraw(int shownRow, const std::array<TerminalCell, FrameCells>& cells,
                            int row) const {
    int count = 0;
    for (int column = 0; column < FrameColumns; ++column) {
        if (!shows(cellIndex(shownRow, column), cells[cellIndex(row, column)])) ++count;
    }
    return count;
}

void ShownCells::scrollUp(int top, int bottom, int count,
                          const std::optional<TerminalCell>& blank) {
    // Going from the top down, each source row is read before it is overwritten. With top 0,
    // bottom 4 and count 2, rows 0 to 2 take rows 2 to 4.
    for (int row = top; row + count <= bottom; ++row) {
        const int source = row + count;
        const auto from = static_cast<std::ptrdiff_t>(cellIndex(source, 0));
        const auto to = static_cast<std::ptrdiff_t>(cellIndex(row, 0));
        std::copy_n(cells_.begin() + from, FrameColumns, cells_.begin() + to);
        std::copy_n(known_.begin() + from, FrameColumns, known_.begin() + to);
        unknownInRow_[static_cast<std::size_t>(row)] =
            unknownInRow_[static_cast<std::size_t>(source)];
    }
    // The count must not exceed bottom - top + 1, or rows above the band would be blanked.
    for (int row = bottom - count + 1; row <= bottom; ++row) blankRow(row, blank);
}

}  // namespace platform
