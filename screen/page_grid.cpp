/*
 * Keeps order_ a permutation of the slot numbers 0 to 24 through every change, so no two rows
 * share a slot. scrollUp permutes it, setCells resets it, and the other methods find their rows
 * through slot().
 */
#include "screen/page_grid.h"

#include <algorithm>
#include <numeric>

namespace screen {

PageGrid::PageGrid() {
    std::iota(order_.begin(), order_.end(), std::uint8_t{0});
}

PageCells PageGrid::cells() const {
    PageCells cells;
    for (int r = 1; r <= Rows; ++r)
        std::copy(slot(r).begin(), slot(r).end(),
                  cells.begin() + (r - 1) * std::ptrdiff_t{Columns});
    return cells;
}

void PageGrid::setCells(const PageCells& cells) {
    std::iota(order_.begin(), order_.end(), std::uint8_t{0});
    for (int r = 1; r <= Rows; ++r) {
        const auto first = cells.begin() + (r - 1) * std::ptrdiff_t{Columns};
        std::copy(first, first + Columns, slot(r).begin());
    }
}

void PageGrid::blankRows(int first, int last, const BlankRow& blank) {
    for (int r = first; r <= last; ++r) slot(r) = blank;
}

void PageGrid::scrollUp(int top, int bottom, const BlankRow& blank) {
    // The top row's slot goes round to the bottom, blanked.
    const auto first = order_.begin() + (top - 1);
    // Read before the copy overwrites it: with top 2 and bottom 4, an order of 0 1 2 3 4 becomes 0
    // 2 3 1 4, and slot 1 is blanked.
    const std::uint8_t leaving = *first;
    std::copy(first + 1, order_.begin() + bottom, first);
    order_[static_cast<std::size_t>(bottom - 1)] = leaving;
    slots_[leaving] = blank;
}

// Compared row by row, since equal pages can differ in order_ after a scroll.
bool PageGrid::operator==(const PageGrid& other) const {
    for (int r = 1; r <= Rows; ++r) {
        if (slot(r) != other.slot(r)) return false;
    }
    return true;
}

}  // namespace screen
