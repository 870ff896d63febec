// The 2,000 cells of one page of the text screen, 25 rows of 80.
//
// Each row lives in its own slot, and the grid records which slot holds which row.
// Scrolling a region rotates that order by one and blanks the slot that comes in at the
// bottom. So a line end at the bottom of the work area costs one blank row, not a copy of
// every row above it. Reads always see the rows in screen order.
//
// Rows and columns count from 1. The callers check them, as the console does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace screen {

inline constexpr int Rows = 25;
inline constexpr int Columns = 80;

// One character cell: a code page 437 code and its attribute.
struct ScreenCell {
    std::uint8_t character = ' ';
    std::uint8_t foreground = 7;  // 0-15
    std::uint8_t background = 0;  // 0-7
    bool blink = false;

    bool operator==(const ScreenCell&) const = default;
};

using PageCells = std::array<ScreenCell, std::size_t{Rows} * Columns>;  // row by row
using RowCells = std::span<const ScreenCell, Columns>;
using BlankRow = std::array<ScreenCell, Columns>;  // a row of blanks in one colour

class PageGrid {
public:
    PageGrid();

    const ScreenCell& cell(int row, int column) const { return slot(row)[column - 1]; }
    ScreenCell& cell(int row, int column) { return slot(row)[column - 1]; }
    RowCells row(int row) const { return RowCells(slot(row)); }
    std::span<ScreenCell, Columns> row(int row) {
        return std::span<ScreenCell, Columns>(slot(row));
    }

    // All cells, row by row.
    PageCells cells() const;
    void setCells(const PageCells& cells);

    // Rows first to last become `blank`.
    void blankRows(int first, int last, const BlankRow& blank);
    // Rows top+1 to bottom move up one row; the bottom row becomes `blank`. A one-row
    // region is blanked.
    void scrollUp(int top, int bottom, const BlankRow& blank);

    // The same cells in the same places, however the rows are kept.
    bool operator==(const PageGrid& other) const;

private:
    using Slot = BlankRow;

    const Slot& slot(int row) const { return slots_[order_[static_cast<std::size_t>(row - 1)]]; }
    Slot& slot(int row) { return slots_[order_[static_cast<std::size_t>(row - 1)]]; }

    std::array<Slot, Rows> slots_{};
    std::array<std::uint8_t, Rows> order_{};  // the slot of each row, row 1 first
};

}  // namespace screen
