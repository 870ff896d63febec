/*
 * Builds the frame the platform draws from the console's shown page, with the cursor, border and
 * bell count. The checks at compile time allow whole rows to be copied as raw bytes.
 */
#include "screen/shown_frame.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace screen {

static_assert(Rows == platform::FrameRows && Columns == platform::FrameColumns);

// A frame's cell holds the same fields as a screen cell, so rows are copied whole rather
// than field by field.
static_assert(sizeof(ScreenCell) == sizeof(platform::TerminalCell));
// memcpy between objects is defined only for trivially copyable types.
static_assert(std::is_trivially_copyable_v<ScreenCell> &&
              std::is_trivially_copyable_v<platform::TerminalCell>);
// Equal sizes alone would not notice two swapped fields, such as foreground and background.
static_assert(offsetof(ScreenCell, character) == offsetof(platform::TerminalCell, character) &&
              offsetof(ScreenCell, foreground) == offsetof(platform::TerminalCell, foreground) &&
              offsetof(ScreenCell, background) == offsetof(platform::TerminalCell, background) &&
              offsetof(ScreenCell, blink) == offsetof(platform::TerminalCell, blink));

platform::TerminalFrame shownFrame(const Console& console) {
    platform::TerminalFrame frame;
    const PageGrid& grid = console.page(console.shownPage()).grid;
    for (int row = 1; row <= Rows; ++row) {
        // Goes row by row because the grid may keep its rows out of screen order. Row 25 starts at
        // cell 1920.
        std::memcpy(static_cast<void*>(&frame.cells[static_cast<std::size_t>(row - 1) * Columns]),
                    grid.row(row).data(), sizeof(BlankRow));
    }
    frame.cursorRow = console.cursorRow();
    frame.cursorColumn = console.cursorColumn();
    frame.cursorVisible = console.cursorVisible();
    frame.border = console.border();
    frame.bellCount = console.bellCount();
    return frame;
}

}  // namespace screen
