#include "screen/console.h"

#include <algorithm>
#include <bit>

#include "screen/byte_runs.h"

namespace screen {

namespace {

constexpr std::uint8_t Bell = 7;
constexpr std::uint8_t Tab = 9;
constexpr std::uint8_t LineFeed = 10;
constexpr std::uint8_t RegionHome = 11;
constexpr std::uint8_t ClearRegion = 12;
constexpr std::uint8_t CarriageReturn = 13;
constexpr std::uint8_t CursorRight = 28;
constexpr std::uint8_t CursorLeft = 29;
constexpr std::uint8_t CursorUp = 30;
constexpr std::uint8_t CursorDown = 31;

constexpr int TabWidth = 8;
constexpr int LastRow = Rows;  // row 25: a legal cursor row whatever the scroll region

bool validRow(int row) {
    return row >= 1 && row <= Rows;
}
bool validColumn(int column) {
    return column >= 1 && column <= Columns;
}
bool validPage(int page) {
    return page >= 1 && page <= PageCount;
}

// The codes that writeText acts on rather than shows.
constexpr std::array<bool, 256> controlCodes() {
    std::array<bool, 256> control{};
    for (std::uint8_t code : {Bell, Tab, LineFeed, RegionHome, ClearRegion, CarriageReturn,
                              CursorRight, CursorLeft, CursorUp, CursorDown})
        control[code] = true;
    return control;
}
constexpr std::array<bool, 256> IsControl = controlCodes();

// Answers queries outside the screen, so that no read ever leaves the pages.
const Page& blankPage() {
    static const Page blank{};
    return blank;
}

}  // namespace

Console::Console() {
    inkChanged();
}

void Console::reset() {
    const std::uint64_t bells = bellCount_;  // the renderer counts on it never going back
    *this = Console{};
    bellCount_ = bells;
}

int Console::selectPage(int number) {
    if (!validPage(number)) return IllegalFunctionCall;
    if (number != current_) {
        current_ = number;
        scrollTop_ = 1;
        scrollBottom_ = Rows - 1;
    }
    return 0;
}

int Console::moveCursor(std::optional<int> row, std::optional<int> column) {
    if (row && !inRegion(*row) && *row != LastRow) return IllegalFunctionCall;
    if (column && !validColumn(*column)) return IllegalFunctionCall;
    Page& p = page();
    if (row) p.cursorRow = *row;
    if (column) p.cursorColumn = *column;
    p.pendingWrap = false;
    return 0;
}

int Console::cursorRow() const {
    const Page& p = page();
    if (!p.pendingWrap) return p.cursorRow;
    if (!inRegion(p.cursorRow)) return scrollBottom_;  // the line end goes to the region
    return p.cursorRow == scrollBottom_ ? p.cursorRow : p.cursorRow + 1;
}

int Console::cursorColumn() const {
    return page().pendingWrap ? 1 : page().cursorColumn;
}

CursorState Console::cursorState() const {
    const Page& p = page();
    return {p.cursorRow, p.cursorColumn, p.pendingWrap};
}

int Console::restoreCursor(const CursorState& state) {
    if (int failure = moveCursor(state.row, state.column)) return failure;
    page().pendingWrap = state.pendingWrap && state.column == Columns;
    return 0;
}

int Console::setColors(std::optional<int> foreground, std::optional<int> background,
                       std::optional<int> border) {
    const auto outside = [](std::optional<int> value, int last) {
        return value && (*value < 0 || *value > last);
    };
    if (outside(foreground, 31) || outside(background, 15) || outside(border, 15))
        return IllegalFunctionCall;
    if (foreground) foreground_ = *foreground;
    if (background) background_ = *background;
    if (border) border_ = *border;
    inkChanged();
    return 0;
}

int Console::setScrollRegion(int top, int bottom) {
    if (top < 1 || top > bottom || bottom > Rows) return IllegalFunctionCall;
    scrollTop_ = top;
    scrollBottom_ = bottom;
    placeCursor(top, 1);
    return 0;
}

int Console::writeText(std::string_view text) {
    // The fit rule: the whole text counts, control codes included, as one piece.
    const Page& p = page();
    const int restOfRow = Columns - p.cursorColumn + 1;
    if (!p.pendingWrap && p.cursorColumn > 1 && text.size() > static_cast<std::size_t>(restOfRow))
        lineEnd();
    const ScreenCell ink = blankRow_[0];  // a blank in the colours in force
    for (std::size_t next = 0; next < text.size();) {
        const auto code = static_cast<std::uint8_t>(text[next]);
        if (IsControl[code]) {
            control(code);
            ++next;
        } else {
            next += putGlyphs(text.substr(next), ink);
        }
    }
    return 0;
}

int Console::writeLine(std::string_view text) {
    writeText(text);
    lineEnd();
    return 0;
}

int Console::writeFromColumn(std::string_view text, int leftColumn) {
    if (!validColumn(leftColumn)) return IllegalFunctionCall;
    for (std::size_t next = 0; next < text.size();) {
        // From a column at or right of the edge, the glyphs that fit in the cursor's row can
        // go as one piece: written one by one, only the last could leave the cursor left of
        // the edge, and a piece that fits meets no fit rule. Anything else goes a byte at a
        // time.
        std::size_t piece = 1;
        if (cursorColumn() >= leftColumn && !IsControl[static_cast<std::uint8_t>(text[next])]) {
            const Page& p = page();
            piece =
                p.pendingWrap ? Columns : static_cast<std::size_t>(Columns - p.cursorColumn + 1);
        }
        if (piece > 1) {
            next += putGlyphs(text.substr(next, piece), blankRow_[0]);
        } else {
            writeText(text.substr(next, 1));
            ++next;
        }
        if (cursorColumn() < leftColumn) {
            lineEnd();
            placeCursor(page().cursorRow, leftColumn);
        }
    }
    return 0;
}

void Console::clearScreen() {
    blankRows(scrollTop_, scrollBottom_);
    blankRows(LastRow, LastRow);
    placeCursor(scrollTop_, 1);
}

void Console::beep() {
    ++bellCount_;
}

int Console::readPageCells(int number, PageCells& cells) const {
    if (!validPage(number)) return IllegalFunctionCall;
    cells = pages_[number - 1].grid.cells();
    return 0;
}

int Console::writePageCells(int number, const PageCells& cells) {
    if (!validPage(number)) return IllegalFunctionCall;
    pages_[number - 1].grid.setCells(cells);
    return 0;
}

void Console::setCursorVisible(bool visible) {
    cursorVisible_ = visible;
}

const Page& Console::page(int number) const {
    return validPage(number) ? pages_[number - 1] : blankPage();
}

const ScreenCell& Console::cell(int row, int column) const {
    return cell(current_, row, column);
}

const ScreenCell& Console::cell(int number, int row, int column) const {
    if (!validPage(number) || !validRow(row) || !validColumn(column))
        return blankPage().grid.cell(1, 1);
    return pages_[number - 1].grid.cell(row, column);
}

// --- writing -------------------------------------------------------------------------

void Console::control(std::uint8_t code) {
    switch (code) {
        case Bell: beep(); break;
        case Tab: tab(); break;
        case LineFeed:
        case CarriageReturn: lineEnd(); break;
        case RegionHome: placeCursor(scrollTop_, 1); break;
        case ClearRegion: clearRegion(); break;
        case CursorRight: stepCursor(0, 1); break;
        case CursorLeft: stepCursor(0, -1); break;
        case CursorUp: stepCursor(-1, 0); break;
        case CursorDown: stepCursor(1, 0); break;
        default: break;
    }
}

// Writes in one go the glyphs at the start of `text` that fit in the cursor's row. The
// cells and cursor end up as if written one by one: a pending wrap is taken first, and a
// glyph written into column 80 leaves one. Returns how many it wrote (at least one).
std::size_t Console::putGlyphs(std::string_view text, const ScreenCell& ink) {
    Page& p = page();
    if (p.pendingWrap) lineEnd();
    const int room = Columns - p.cursorColumn + 1;
    const std::size_t most = std::min(static_cast<std::size_t>(room), text.size());
    // Every code from 32 up is a glyph; below it, most are too.
    std::size_t count = 0;
    while (count < most) {
        count += leadingRunWithin<32, 255>(text.substr(count, most - count));
        if (count == most || IsControl[static_cast<std::uint8_t>(text[count])]) break;
        ++count;
    }
    // Each cell is stored as one word: the ink's bits with the character's byte put in.
    constexpr auto characterBits = std::bit_cast<std::uint32_t>(ScreenCell{0xFF, 0, 0, false});
    constexpr std::uint32_t characterUnit = characterBits / 0xFF;
    const std::uint32_t inkBits = std::bit_cast<std::uint32_t>(ink) & ~characterBits;
    ScreenCell* target = &p.grid.cell(p.cursorRow, p.cursorColumn);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t code = static_cast<std::uint8_t>(text[i]);
        target[i] = std::bit_cast<ScreenCell>(inkBits | code * characterUnit);
    }
    p.cursorColumn += static_cast<int>(count);
    if (p.cursorColumn > Columns) {
        p.cursorColumn = Columns;
        p.pendingWrap = true;  // the row ends only when another character comes
    }
    return count;
}

// A tab is written output: it takes a pending wrap like a glyph. Past the last tab
// stop of the row it stops in column 80.
void Console::tab() {
    Page& p = page();
    if (p.pendingWrap) lineEnd();
    const int nextStop = ((p.cursorColumn - 1) / TabWidth + 1) * TabWidth + 1;
    p.cursorColumn = std::min(nextStop, Columns);
}

// Column 1 of the next row. A pending wrap is the line end already owed, so it moves
// one row only. At the region's bottom, and from row 25 outside the region, the region
// scrolls and the cursor stands on its bottom row.
void Console::lineEnd() {
    Page& p = page();
    p.pendingWrap = false;
    p.cursorColumn = 1;
    if (inRegion(p.cursorRow) && p.cursorRow < scrollBottom_) {
        ++p.cursorRow;
        return;
    }
    p.cursorRow = scrollBottom_;
    scrollRegionUp();
}

void Console::clearRegion() {
    blankRows(scrollTop_, scrollBottom_);
    placeCursor(scrollTop_, 1);
}

// The cursor-control codes. They cancel a pending wrap, move from the cursor's cell, and
// stop at the edge of the row and of the region. On row 25 outside the region, only the
// column moves.
void Console::stepCursor(int rows, int columns) {
    Page& p = page();
    p.pendingWrap = false;
    p.cursorColumn = std::clamp(p.cursorColumn + columns, 1, Columns);
    if (inRegion(p.cursorRow))
        p.cursorRow = std::clamp(p.cursorRow + rows, scrollTop_, scrollBottom_);
}

void Console::placeCursor(int row, int column) {
    Page& p = page();
    p.cursorRow = row;
    p.cursorColumn = column;
    p.pendingWrap = false;
}

// --- blanking and scrolling ----------------------------------------------------------

ScreenCell Console::blankCell() const {
    return ScreenCell{' ', static_cast<std::uint8_t>(foreground_ % 16),
                      static_cast<std::uint8_t>(background_ % 8), foreground_ >= 16};
}

void Console::inkChanged() {
    blankRow_.fill(blankCell());
}

void Console::blankRows(int first, int last) {
    if (!validRow(first) || !validRow(last) || first > last) return;
    page().grid.blankRows(first, last, blankRow_);
}

void Console::scrollRegionUp() {
    page().grid.scrollUp(scrollTop_, scrollBottom_, blankRow_);
    ++scrollCount_;
}

bool Console::inRegion(int row) const {
    return row >= scrollTop_ && row <= scrollBottom_;
}

}  // namespace screen
