#include "serial/receive_display.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/system.h"
#include "platform/text/shown_text.h"
#include "screen/byte_runs.h"
#include "screen/console.h"
#include "screen/divider.h"
#include "screen/screen_ops.h"
#include "serial/channel.h"

namespace serial {

namespace {

bool isWorkPage(int page) {
    return page >= screen::TerminalPage && page <= screen::MenuPage;
}

// The first column of the reply pane, two right of the divider. A divider in column 79 or
// 80 (from a hand-edited settings file) leaves no pane. Replies then use column 80 only,
// one character per row, rather than go unseen.
int paneStart(const System& system) {
    return std::clamp(system.divider.column + 2, 1, screen::Columns);
}

bool dividerOnScreen(const System& system) {
    return system.divider.column >= 1 && system.divider.column <= screen::Columns;
}

// Empties the text still held when a restart unwinds the display, so that no stale bytes
// are shown by a later run.
class ReceivedTextClear {
public:
    explicit ReceivedTextClear(std::string& text) : text_(text) {}
    ~ReceivedTextClear() { text_.clear(); }
    ReceivedTextClear(const ReceivedTextClear&) = delete;
    ReceivedTextClear& operator=(const ReceivedTextClear&) = delete;

private:
    std::string& text_;
};

// The page whose pane position the batch continues from: the active page. Before the
// menu's first pass (during set-up), the shown page, so replies to the wake-up and the
// clock commands stand one below the other instead of overwriting each other. 0: none.
int replyPage(const System& system) {
    if (isWorkPage(system.currentPage)) return system.currentPage;
    if (system.currentPage == 0 && isWorkPage(system.console.shownPage()))
        return system.console.shownPage();
    return 0;
}

// Where the batch starts: the page's stored position, but never left of the pane, never
// above the operator's row, and always in the work area.
screen::CursorPosition startingPlace(const System& system, int foregroundRow) {
    screen::CursorPosition place;
    if (const int page = replyPage(system); page != 0)
        place = system.receive.receiveCursor[page - 1];
    place.column = std::max(place.column, paneStart(system));
    place.row = std::max(place.row, foregroundRow);
    place.row = std::clamp(place.row, screen::workTop, screen::workBottom);
    return place;
}

// Takes every waiting byte before anything is shown. A failure noted with them is
// reported first (57 restarts, and nothing is shown). Bytes that arrive meanwhile wait for
// the next batch.
void drainPort(System& system) {
    if (const int failure = takeArrived(system, system.receive.receivedText); failure != 0)
        reportArrivedFailure(system, failure);
}

// Past the right edge (or wrapped by a bracketed form): on at the pane's left edge.
void keepInPane(System& system, int startColumn) {
    if (screen::cursorColumn(system) < startColumn) {
        screen::writeLine(system);
        screen::moveCursor(system, std::nullopt, startColumn);
    }
}

void showCharacter(System& system, unsigned char code, int startColumn) {
    if (code == '\r') {
        screen::moveCursor(system, std::nullopt, startColumn);
    } else if (code == '\n') {
        int column = screen::cursorColumn(system);
        screen::writeLine(system);
        screen::moveCursor(system, std::nullopt, column);
    } else {
        screen::writeText(system, "[");
        screen::writeText(system, platform::hexDigits(code));
        screen::writeText(system, "]");
    }
    keepInPane(system, startColumn);
}

void showReceived(System& system) {
    const std::string_view text = system.receive.receivedText;
    const int startColumn = paneStart(system);
    for (std::size_t index = 0; index < text.size();) {
        // A run of printable characters goes in one call, with the pane's wrap. The result is
        // the same as each character on its own, then the wrap.
        const std::size_t printable =
            screen::leadingRunWithin<platform::FirstShownAsItself, platform::LastShownAsItself>(
                text.substr(index));
        if (printable > 0) {
            screen::writeFromColumn(system, text.substr(index, printable), startColumn);
            index += printable;
        } else {
            showCharacter(system, static_cast<unsigned char>(text[index]), startColumn);
            ++index;
        }
    }
    system.receive.receivedText.clear();
}

// Scrolling blanks the bar's cell on the bottom row; only that one cell is redrawn.
void repairBottomDividerCell(System& system) {
    if (screen::cursorRow(system) != screen::workBottom || !dividerOnScreen(system)) return;
    screen::moveCursor(system, screen::workBottom, system.divider.column);
    screen::repairDividerCell(system);
}

}  // namespace

void displayReceived(System& system) {
    ReceivedTextClear clearOnExit(system.receive.receivedText);
    // Kept with its pending wrap, so that the operator's typing goes on where it would have.
    const screen::CursorState foreground = screen::cursorState(system);
    const int foregroundRow = screen::cursorRow(system);

    screen::CursorPosition place = startingPlace(system, foregroundRow);
    screen::moveCursor(system, place.row, place.column);
    drainPort(system);
    showReceived(system);

    if (const int page = replyPage(system); page != 0) {
        system.receive.receiveCursor[page - 1] = {screen::cursorRow(system),
                                                  screen::cursorColumn(system)};
    }
    repairBottomDividerCell(system);
    screen::restoreCursor(system, foreground);
}

}  // namespace serial
