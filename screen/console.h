// The PC colour text screen as a pure model: three pages of 25 x 80 cells, each with its
// own cursor, plus the shown page, the current colours, the border, the scroll region and
// the pending wrap. It does no I/O; the renderer in platform/ draws the shown page from it.
//
// Rows and columns count from 1. An operation that takes a row, column, colour or page
// checks it first. Out of range, it changes nothing and returns IllegalFunctionCall (5).
// Operations that cannot fail return nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "screen/page_grid.h"

namespace screen {

inline constexpr int PageCount = 3;
// The system's code for an argument out of range; the error handler's number for it.
inline constexpr int IllegalFunctionCall = 5;

// Where the cursor stands, a pending wrap included; for putting it back exactly.
struct CursorState {
    int row = 1;
    int column = 1;
    bool pendingWrap = false;
};

struct Page {
    PageGrid grid;
    int cursorRow = 1;
    int cursorColumn = 1;
    // A character went into column 80. The cursor stays there until the next character
    // (which first ends the row) or a cursor move.
    bool pendingWrap = false;
};

class Console {
public:
    Console();

    // Back to the power-on state: every page blank in light grey on black,
    // page 1 shown, cursors home, scroll region 1-24, cursor shown.
    void reset();

    // Writes to and shows this page, with its own cursor. A change of page sets the scroll
    // region to rows 1-24.
    int selectPage(int page);

    // Either may be left out. The row must be in the scroll region or be 25; the column is
    // 1-80. Cancels a pending wrap.
    int moveCursor(std::optional<int> row, std::optional<int> column);

    // During a pending wrap: column 1 of the row the next character goes to (the same row
    // at the bottom of the scroll region).
    int cursorRow() const;
    int cursorColumn() const;

    // Saves and restores the cursor exactly. A restored pending wrap in column 80 is pending
    // again, so the next character still starts the next row. The row must be in the
    // scroll region or be 25.
    CursorState cursorState() const;
    int restoreCursor(const CursorState& state);

    // Any may be left out. Foreground 0-31 (16-31 are 0-15 blinking), background 0-15 (a
    // cell keeps it modulo 8), border 0-15.
    int setColors(std::optional<int> foreground, std::optional<int> background,
                  std::optional<int> border = std::nullopt);

    // 1 <= top <= bottom <= 25; the cursor goes to (top, 1).
    int setScrollRegion(int top, int bottom);

    // Writes code page 437 bytes at the cursor. Text that does not fit in the rest of the
    // row starts a new row, unless the cursor is in column 1 (or holds a pending wrap). The
    // whole text's length counts, control codes included. Codes 7, 9, 10, 11, 12, 13 and
    // 28-31 are bell, tab, line end, region home, clear region, line end, and cursor
    // right/left/up/down. Every other code shows its glyph.
    int writeText(std::string_view text);

    // writeText, then a line end.
    int writeLine(std::string_view text);

    // Writes text kept right of `leftColumn` (1-80). Each byte goes as writeText of that
    // byte. Whenever the cursor then stands left of `leftColumn` (or past column 80, which a
    // pending wrap reports as column 1), it ends the line and moves on to `leftColumn`.
    int writeFromColumn(std::string_view text, int leftColumn);

    // Blanks the scroll region and row 25; cursor to (region top, 1).
    void clearScreen();

    // Rings the bell: the renderer sounds it with its next frame.
    void beep();

    // All 2,000 cells of a page, row by row, whether shown or not.
    int readPageCells(int page, PageCells& cells) const;
    int writePageCells(int page, const PageCells& cells);

    void setCursorVisible(bool visible);

    // For the renderer and the tests. A page, row or column outside the screen gives a
    // blank page or cell.
    int shownPage() const { return current_; }
    const Page& page(int number) const;
    const ScreenCell& cell(int row, int column) const;  // on the shown page
    const ScreenCell& cell(int page, int row, int column) const;
    int border() const { return border_; }
    bool cursorVisible() const { return cursorVisible_; }
    int scrollTop() const { return scrollTop_; }
    int scrollBottom() const { return scrollBottom_; }
    bool pendingWrap() const { return page().pendingWrap; }
    int foreground() const { return foreground_; }  // as given to setColors, 0-31
    int background() const { return background_; }  // as given to setColors, 0-15
    // Counts every bell rung so far; the renderer sounds those it has not yet sounded.
    std::uint64_t bellCount() const { return bellCount_; }
    // Counts every scroll of the scroll region so far, on any page.
    std::uint64_t scrollCount() const { return scrollCount_; }

private:
    Page& page() { return pages_[current_ - 1]; }
    const Page& page() const { return pages_[current_ - 1]; }

    void control(std::uint8_t code);  // one of the codes acted on
    std::size_t putGlyphs(std::string_view text, const ScreenCell& ink);
    void tab();
    void lineEnd();
    void clearRegion();
    void stepCursor(int rows, int columns);
    void placeCursor(int row, int column);
    ScreenCell blankCell() const;  // a blank in the colours in force
    void inkChanged();             // keeps blankRow_ in the colours in force
    void blankRows(int first, int last);
    void scrollRegionUp();
    bool inRegion(int row) const;

    std::array<Page, PageCount> pages_{};
    int current_ = 1;
    int foreground_ = 7;
    int background_ = 0;
    int border_ = 0;
    BlankRow blankRow_{};  // what scrolling and clearing put in
    int scrollTop_ = 1;
    int scrollBottom_ = 24;
    bool cursorVisible_ = true;
    std::uint64_t bellCount_ = 0;
    std::uint64_t scrollCount_ = 0;
};

}  // namespace screen
