/*
 * Puts a framed help window over the current page, waits for a key and brings the page back. The
 * F1 handler picks the window by page number, and each window is a constant record of frame, text
 * and title bar that one shared routine draws. That routine saves the page's cells and the cursor
 * before it draws, and restores both after the wait. The order matters, because the bar, the box
 * and the prompt change the colours and move the cursor as they go.
 */
#include "screen/help.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "core/events.h"
#include "core/keyboard.h"
#include "core/system.h"
#include "screen/error_message.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"

namespace screen {

namespace {

inline constexpr std::string_view QuitHelpText = " press any key to quit help";

// Box-drawing characters of code page 437, double lines.
inline constexpr char TopLeft = '\xC9';
inline constexpr char TopRight = '\xBB';
inline constexpr char BottomLeft = '\xC8';
inline constexpr char BottomRight = '\xBC';
inline constexpr char Horizontal = '\xCD';
inline constexpr char Vertical = '\xBA';

// A line of a window and how many rows further down the next one starts.
struct HelpLine {
    std::string_view text;
    // 0 marks the last line: writing stops there and the cursor stays behind the text.
    int advance;
};

// The rows and columns include the frame itself. The page only tells which cells are saved and
// restored; nothing here selects it, so it must be the page that is being printed on. The lines
// are viewed, not owned, so their arrays must outlive the window.
struct HelpWindow {
    ScreenPage page;
    void (*drawPlainBar)(System&);
    int top;
    int left;
    int rows;
    int columns;
    int textColumn;
    std::span<const HelpLine> lines;
};

// With the frame's top at row 6 the text starts on row 8. The advances add up to 12, so the last
// line stands on row 20, directly above the frame's bottom line on row 21. One more line needs a
// taller window.
constexpr HelpLine GeneralHelpLines[] = {
    {"   The KORVEX program enables the user to control the Trelwyn", 1},
    {"PX2950 motion controller with any PC. Seperate screens are", 1},
    {"provided for operation from the keyboard (TERMINAL) or from a", 1},
    {"file stored on disk. When running from a file it is possible", 1},
    {"to single step or send the instructions continuously.", 2},
    {"   The baud rate or Comm port # may be changed with the Baud", 1},
    {"command. Be sure to reset the PX2950 (power-down) first.", 2},
    {"   Any changes for baud, Comm port or screen colors will be", 1},
    {"saved in a file named KORVEX.DAT. If this file is unavailable", 1},
    {"on start up, the program will use default parameters and", 1},
    {"create the KORVEX.DAT file.", 0},
};

constexpr HelpLine FileHelpLines[] = {
    {"<Open>   open file for downloading to PX2950", 1},
    {"         include path if not in the current directory", 1},
    {"         use backspace or <Ctrl>H to edit filename", 2},
    {"<Go>     to download entire file. Press any key to stop;", 1},
    {"         and wait for futher input", 2},
    {"<0-9>    enter the number (to 4 digits) of lines to do.", 1},
    {"         the line numbers are provided for reference;", 1},
    {"         they are not from the source file.", 2},
    {"<ENTER>  to send a single instruction to the PX2950", 1},
    {"<SPACE>  press the space bar to skip the instruction", 2},
    {"<F6>     switches from FILE to TERMINAL directly", 0},
};

constexpr HelpLine TerminalHelpLines[] = {
    {"Type instruction(s) for PX2950 and press <Enter>", 1},
    {"  (any response from the PX2950 will appear in the", 1},
    {"   window to the right of the vertical divider).", 2},
    {"<Alt>R   repeats the last instruction", 2},
    {"<F6>     switches from TERMINAL to FILE directly", 1},
    {"<Esc>    (or <Alt>Q) to leave Terminal mode.", 0},
};

// HelpWindow holds a plain function pointer that takes only the system, so these wrappers fix the
// highlight argument to false.
void plainMenuBar(System& system) {
    drawMenuBar(system, false);
}
void plainFileBar(System& system) {
    drawFileBar(system, false);
}
void plainTerminalBar(System& system) {
    drawTerminalBar(system, false);
}

// Frame rows and columns, and the column the text lines start in.
constexpr HelpWindow GeneralHelp{.page = MenuPage,
                                 .drawPlainBar = plainMenuBar,
                                 .top = 6,
                                 .left = 5,
                                 .rows = 16,
                                 .columns = 68,
                                 .textColumn = 9,
                                 .lines = GeneralHelpLines};
constexpr HelpWindow FileHelp{.page = FilePage,
                              .drawPlainBar = plainFileBar,
                              .top = 3,
                              .left = 15,
                              .rows = 19,
                              .columns = 64,
                              .textColumn = 19,
                              .lines = FileHelpLines};
constexpr HelpWindow TerminalHelp{.page = TerminalPage,
                                  .drawPlainBar = plainTerminalBar,
                                  .top = 4,
                                  .left = 15,
                                  .rows = 12,
                                  .columns = 61,
                                  .textColumn = 19,
                                  .lines = TerminalHelpLines};

// Guards the save area's index, which is the page number less one: page 3 uses element 2, and page
// 0 would fall before the array.
bool isPage(int page) {
    return page >= 1 && page <= PageCount;
}

// A window opened over another window of the same page (F1 over the menu's general help)
// saves its page into the same area. So the outer window's saved page is kept aside while
// the inner one is up, and put back when it ends (even by a restart). Each window then
// restores the page it found.
class SaveAreaKeeper {
public:
    // Copies the whole area, 2,000 cells. The copy is made from area_, so area_ must stay declared
    // before kept_.
    SaveAreaKeeper(System& system, int page)
        : area_(system.help.pageSaveArea[page - 1]), kept_(area_) {}
    ~SaveAreaKeeper() { area_ = kept_; }
    // A copied keeper would write the kept cells back a second time, at the end of its own life.
    SaveAreaKeeper(const SaveAreaKeeper&) = delete;
    SaveAreaKeeper& operator=(const SaveAreaKeeper&) = delete;

private:
    PageCells& area_;
    PageCells kept_;
};

// Starts two rows below the frame's top line, which leaves one blank row under it. Nothing is
// clipped: a text longer than the space up to the right edge would overwrite the frame. The
// colours are those drawBox left set.
void writeLines(System& system, const HelpWindow& window) {
    int row = window.top + 2;
    moveCursor(system, row, window.textColumn);
    for (const HelpLine& line : window.lines) {
        writeText(system, line.text);
        if (line.advance == 0) break;
        row += line.advance;
        moveCursor(system, row, window.textColumn);
    }
}

// Replies that arrive while the window is up are held back until the page is restored,
// then shown, so none vanishes with the window.
void showHelpWindow(System& system, const HelpWindow& window) {
    {
        // Declared before the keeper and so destroyed after it: the outer window's saved page is
        // back in its area before the hold ends.
        core::ReceiveHold hold(system);
        // Must exist before savePage, which overwrites the area the keeper copies.
        SaveAreaKeeper keeper(system, window.page);
        savePage(system, window.page);
        // Taken before the bar is drawn, because the terminal bar leaves the cursor at the top of
        // the work area.
        const CursorState cursor = cursorState(system);  // a pending wrap included
        window.drawPlainBar(system);
        // Comes after the bar, which ends by setting the work colours; the text needs the window
        // colours set here.
        drawBox(system, window.top, window.left, window.rows, window.columns);
        writeLines(system, window);
        // Closing the prompt in here also turns on the receive event, which the terminal bar
        // leaves stopped.
        waitHelpKey(system);
        // The prompt is closed by now and the work area is the scroll region again, which
        // putCursorBack relies on.
        putCursorBack(system, cursor);
        restorePage(system, window.page);
    }
    // Outside the block, so that the hold has ended and the output lands on the restored page.
    core::handleEvents(system);
}

}  // namespace

void showGeneralHelp(System& system) {
    showHelpWindow(system, GeneralHelp);
}

void showFileHelp(System& system) {
    showHelpWindow(system, FileHelp);
}

void showTerminalHelp(System& system) {
    showHelpWindow(system, TerminalHelp);
}

void onHelpKey(System& system) {
    // Set before the window opens, since its wait loop handles events and F1 must not open a
    // second window from there.
    core::setEventState(system.events.helpKey, core::EventState::Off);
    switch (system.currentPage) {
        case MenuPage: showGeneralHelp(system); break;
        case FilePage: showFileHelp(system); break;
        case TerminalPage: showTerminalHelp(system); break;
        default: break;
    }
    core::setEventState(system.events.helpKey, core::EventState::On);
}

// The size counts the frame: top 6 with 16 rows ends on row 21, with sides on rows 7 to 20, and 68
// columns leave 66 inside. Fewer than three rows draw no sides, and fewer than two columns still
// draw both corners. The cursor returns by row and column only, so a caller that cares about a
// pending wrap must save the CursorState itself.
void drawBox(System& system, int top, int left, int rows, int columns) {
    const int bottom = top + rows - 1;
    // Clamped at 0 because a negative width would become a huge unsigned length.
    const auto inner = static_cast<std::size_t>(std::max(columns - 2, 0));
    const int column = cursorColumn(system);
    const int row = cursorRow(system);
    moveCursor(system, top, left);
    setColors(system, screen::colorOf(system, screen::WindowText),
              screen::colorOf(system, screen::WindowBackground));
    writeText(system, TopLeft + std::string(inner, Horizontal) + TopRight);
    const std::string middle = Vertical + std::string(inner, ' ') + Vertical;
    for (int r = top + 1; r <= bottom - 1; ++r) {
        moveCursor(system, r, left);
        writeText(system, middle);
    }
    moveCursor(system, bottom, left);
    writeText(system, BottomLeft + std::string(inner, Horizontal) + BottomRight);
    moveCursor(system, row, column);
}

void waitHelpKey(System& system) {
    int savedRow = 0;
    int savedColumn = 0;
    openPrompt(system, savedRow, savedColumn);
    writeText(system, QuitHelpText);
    // Any key ends the wait and is dropped; a requested switch ends it without one. No
    // sleep follows a handling point that requested a switch or took in a key.
    for (;;) {
        // Tested before the poll, so a requested switch leaves any waiting key unread.
        if (system.keyboard.switchRequested) break;
        if (!core::pollKey(system).empty()) break;
        core::handleEvents(system);
        if (system.keyboard.switchRequested || !system.keyboard.waiting.empty()) continue;
        core::waitForInput(system);
    }
    closePrompt(system, savedRow, savedColumn);
}

// Saves characters and their attributes, not the cursor, which the caller keeps separately. A bad
// page number leaves the save area untouched.
void savePage(System& system, int page) {
    if (!isPage(page)) {
        reportError(system, IllegalFunctionCall);
        return;
    }
    system.console.readPageCells(page, system.help.pageSaveArea[page - 1]);
}

void restorePage(System& system, int page) {
    if (!isPage(page)) {
        reportError(system, IllegalFunctionCall);
        return;
    }
    system.console.writePageCells(page, system.help.pageSaveArea[page - 1]);
}

}  // namespace screen
