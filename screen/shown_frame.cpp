/*
 * Copies the page on show and the console's cursor, border and bell count into a frame returned by
 * value, so that later drawing on the console does not change a frame already made.
 */
#include "screen/shown_frame.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace screen {

// The raw copy below relies on equal grids: 25 rows of 80 four-byte cells make 8,000 bytes.
static_assert(Rows == platform::FrameRows && Columns == platform::FrameColumns);

platform::TerminalFrame shownFrame(const Console& console) {
    platform::TerminalFrame frame;
    const PageCells& cells = console.page(console.shownPage()).cells;
    // The two cells are the same four bytes: the page is copied as it lies.
    using platform::TerminalCell;
    // A field moved or widened on either side stops the build here instead of putting wrong
    // characters or colours on the screen.
    static_assert(sizeof(ScreenCell) == sizeof(TerminalCell) &&
                  std::is_trivially_copyable_v<ScreenCell> &&
                  std::is_trivially_copyable_v<TerminalCell> &&
                  offsetof(ScreenCell, character) == offsetof(TerminalCell, character) &&
                  offsetof(ScreenCell, foreground) == offsetof(TerminalCell, foreground) &&
                  offsetof(ScreenCell, background) == offsetof(TerminalCell, background) &&
                  offsetof(ScreenCell, blink) == offsetof(TerminalCell, blink));
    std::memcpy(static_cast<void*>(frame.cells.data()), cells.data(),
                sizeof(TerminalCell) * frame.cells.size());
    frame.cursorRow = console.cursorRow();
    frame.cursorColumn = console.cursorColumn();
    frame.cursorVisible = console.cursorVisible();
    frame.border = console.border();
    frame.bellCount = console.bellCount();
    return frame;
}

}  // namespace screen
