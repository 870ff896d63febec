#include "screen/shown_frame.h"

#include <cstddef>

namespace screen {

static_assert(Rows == platform::FrameRows && Columns == platform::FrameColumns);

platform::TerminalFrame shownFrame(const Console& console) {
    platform::TerminalFrame frame;
    const PageCells& cells = console.page(console.shownPage()).cells;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const ScreenCell& cell = cells[i];
        frame.cells[i] =
            platform::TerminalCell{cell.character, cell.foreground, cell.background, cell.blink};
    }
    frame.cursorRow = console.cursorRow();
    frame.cursorColumn = console.cursorColumn();
    frame.cursorVisible = console.cursorVisible();
    frame.border = console.border();
    frame.bellCount = console.bellCount();
    return frame;
}

}  // namespace screen
