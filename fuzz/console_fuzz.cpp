// The text screen model driven by arbitrary sequences of its operations.
//
// The input is read as operations, each an operation byte and its arguments: rows,
// columns, pages and colours mostly near their ranges, inside and out, now and then far
// out (the extremes of int); texts of any bytes, control codes included.
//
// Checked after every operation: the shown page, the scroll region, the colours and
// every page's cursor lie in their ranges, the shown page's cursor in the region or on
// row 25, a pending wrap only in column 80, and the bell count never goes back. Each
// operation that checks its arguments fails exactly when one is out of range, and then
// changes nothing. A text that fits in the rest of the row lands there without scrolling.
// A text, and a text written from a column, leave the console exactly as writing their
// bytes one at a time does; a line end scrolls exactly the region's rows, and only when
// it should. At the end every cell of every page holds a colour in range. ASan and UBSan
// watch every access.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_check.h"
#include "screen/console.h"

namespace {

using fuzz::require;
using screen::Columns;
using screen::Console;
using screen::IllegalFunctionCall;
using screen::PageCount;
using screen::Rows;

// Everything of the console that an operation may change.
struct Snapshot {
    std::array<screen::Page, PageCount> pages;
    int shown, foreground, background, border, top, bottom;
    bool cursorVisible;
    std::uint64_t bells, scrolls;

    explicit Snapshot(const Console& console)
        : shown(console.shownPage()),
          foreground(console.foreground()),
          background(console.background()),
          border(console.border()),
          top(console.scrollTop()),
          bottom(console.scrollBottom()),
          cursorVisible(console.cursorVisible()),
          bells(console.bellCount()),
          scrolls(console.scrollCount()) {
        for (int page = 1; page <= PageCount; ++page) pages[page - 1] = console.page(page);
    }

    bool operator==(const Snapshot& other) const {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const screen::Page& a = pages[i];
            const screen::Page& b = other.pages[i];
            if (!(a.grid == b.grid) || a.cursorRow != b.cursorRow ||
                a.cursorColumn != b.cursorColumn || a.pendingWrap != b.pendingWrap)
                return false;
        }
        return shown == other.shown && foreground == other.foreground &&
               background == other.background && border == other.border && top == other.top &&
               bottom == other.bottom && cursorVisible == other.cursorVisible &&
               bells == other.bells && scrolls == other.scrolls;
    }
};

bool within(int value, int first, int last) {
    return value >= first && value <= last;
}

// A row, column, page or colour: mostly near the ranges, sometimes far outside.
int argument(FuzzedDataProvider& input) {
    const auto choice = input.ConsumeIntegral<std::uint8_t>();
    switch (choice) {
        case 255: return INT_MAX;
        case 254: return INT_MIN;
        case 253: return -1000;
        case 252: return 1000;
        default: return static_cast<int>(choice % 86) - 3;  // -3 to 82
    }
}

std::optional<int> optionalArgument(FuzzedDataProvider& input) {
    if (input.ConsumeBool()) return std::nullopt;
    return argument(input);
}

bool isGlyph(char c) {
    switch (static_cast<std::uint8_t>(c)) {
        case 7:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 28:
        case 29:
        case 30:
        case 31: return false;
        default: return true;
    }
}

void checkRanges(const Console& console, std::uint64_t& bells) {
    require(within(console.shownPage(), 1, PageCount), "the shown page is 1-3");
    require(within(console.scrollTop(), 1, Rows) && within(console.scrollBottom(), 1, Rows) &&
                console.scrollTop() <= console.scrollBottom(),
            "the scroll region lies on the screen, top not below bottom");
    require(within(console.foreground(), 0, 31) && within(console.background(), 0, 15) &&
                within(console.border(), 0, 15),
            "the colours in force are in range");
    for (int number = 1; number <= PageCount; ++number) {
        const screen::Page& page = console.page(number);
        require(within(page.cursorRow, 1, Rows) && within(page.cursorColumn, 1, Columns),
                "every page's cursor lies on the page");
        require(!page.pendingWrap || page.cursorColumn == Columns,
                "a pending wrap holds the cursor in column 80");
    }
    const int row = console.cursorRow();
    require(within(row, console.scrollTop(), console.scrollBottom()) || row == Rows,
            "the cursor lies in the scroll region or on row 25");
    require(within(console.cursorColumn(), 1, Columns), "the cursor's column is 1-80");
    require(console.bellCount() >= bells, "the bell count never goes back");
    bells = console.bellCount();
}

void checkCells(const Console& console) {
    for (int number = 1; number <= PageCount; ++number) {
        for (const screen::ScreenCell& cell : console.page(number).grid.cells()) {
            require(cell.foreground <= 15 && cell.background <= 7,
                    "every cell's colour is in range");
        }
    }
}

// Runs a checked operation: it fails exactly when an argument is out of range, and a
// failure changes nothing.
template <typename Operation>
void checked(Console& console, bool inRange, Operation operation) {
    const Snapshot before(console);
    const int result = operation();
    require(result == (inRange ? 0 : IllegalFunctionCall), "a check fails exactly out of range");
    if (!inRange) require(Snapshot(console) == before, "a failed operation changes nothing");
}

bool rowAllowed(const Console& console, int row) {
    return within(row, console.scrollTop(), console.scrollBottom()) || row == Rows;
}

void moveCursor(Console& console, FuzzedDataProvider& input) {
    const std::optional<int> row = optionalArgument(input);
    const std::optional<int> column = optionalArgument(input);
    const bool inRange =
        (!row || rowAllowed(console, *row)) && (!column || within(*column, 1, Columns));
    checked(console, inRange, [&] { return console.moveCursor(row, column); });
}

void restoreCursor(Console& console, FuzzedDataProvider& input) {
    if (input.ConsumeBool()) {  // the cursor's own place: it comes back exactly
        const screen::CursorState state = console.cursorState();
        require(console.restoreCursor(state) == 0, "the cursor's own place can be restored");
        const screen::CursorState again = console.cursorState();
        require(again.row == state.row && again.column == state.column &&
                    again.pendingWrap == state.pendingWrap,
                "a restored cursor stands exactly where it stood");
        return;
    }
    const screen::CursorState state{argument(input), argument(input), input.ConsumeBool()};
    const bool inRange = rowAllowed(console, state.row) && within(state.column, 1, Columns);
    checked(console, inRange, [&] { return console.restoreCursor(state); });
}

void setColors(Console& console, FuzzedDataProvider& input) {
    const std::optional<int> foreground = optionalArgument(input);
    const std::optional<int> background = optionalArgument(input);
    const std::optional<int> border = optionalArgument(input);
    const auto fits = [](std::optional<int> value, int last) {
        return !value || within(*value, 0, last);
    };
    const bool inRange = fits(foreground, 31) && fits(background, 15) && fits(border, 15);
    checked(console, inRange, [&] { return console.setColors(foreground, background, border); });
}

void setScrollRegion(Console& console, FuzzedDataProvider& input) {
    const int top = argument(input);
    const int bottom = argument(input);
    const bool inRange = top >= 1 && top <= bottom && bottom <= Rows;
    checked(console, inRange, [&] { return console.setScrollRegion(top, bottom); });
    if (inRange) {
        require(console.cursorRow() == top && console.cursorColumn() == 1,
                "a new scroll region puts the cursor at its top");
    }
}

// writeText as the fit rule and then each byte on its own: what a text writes in one call.
void writeByteByByte(Console& console, const std::string& text) {
    const bool startsNewRow = !console.pendingWrap() && console.cursorColumn() > 1 &&
                              static_cast<int>(text.size()) > Columns - console.cursorColumn() + 1;
    if (startsNewRow) console.writeLine("");
    for (char c : text) console.writeText(std::string(1, c));
}

// A text of glyphs that fits in the rest of the row lands there, and never scrolls. Any
// text leaves the console as writing it byte by byte does.
void writeText(Console& console, FuzzedDataProvider& input, bool asLine) {
    const std::string text = input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, 100));
    const int row = console.cursorRow();
    const int column = console.cursorColumn();
    const std::uint64_t scrolls = console.scrollCount();
    bool fits = !console.pendingWrap() && column - 1 + static_cast<int>(text.size()) <= Columns;
    for (char c : text) fits = fits && isGlyph(c);
    Console byteByByte = console;
    writeByteByByte(byteByByte, text);
    if (asLine) byteByByte.writeLine("");
    const int result = asLine ? console.writeLine(text) : console.writeText(text);
    require(result == 0, "writing text cannot fail");
    require(Snapshot(console) == Snapshot(byteByByte), "a text writes what its bytes write");
    if (!fits || asLine) return;
    require(console.scrollCount() == scrolls, "a text that fits does not scroll");
    for (std::size_t i = 0; i < text.size(); ++i) {
        require(console.cell(row, column + static_cast<int>(i)).character ==
                    static_cast<std::uint8_t>(text[i]),
                "a text that fits lands in the rest of its row");
    }
}

// Each byte on its own and, whenever the cursor stands left of the edge, a line end and on
// to the edge: what writeFromColumn does in one call.
void writeFromColumn(Console& console, FuzzedDataProvider& input) {
    const int leftColumn = argument(input);
    const std::string text = input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, 300));
    if (!within(leftColumn, 1, Columns)) {
        checked(console, false, [&] { return console.writeFromColumn(text, leftColumn); });
        return;
    }
    Console byteByByte = console;
    for (char c : text) {
        byteByByte.writeText(std::string(1, c));
        if (byteByByte.cursorColumn() < leftColumn) {
            byteByByte.writeLine("");
            byteByByte.moveCursor(std::nullopt, leftColumn);
        }
    }
    require(console.writeFromColumn(text, leftColumn) == 0, "a column in range cannot fail");
    require(Snapshot(console) == Snapshot(byteByByte),
            "text from a column writes what its bytes and the wraps write");
}

// A line end at the region's bottom (or from row 25 outside it) moves the region's rows up
// one, the bottom row blank; anywhere else it moves no cell.
void lineEnd(Console& console) {
    const int page = console.shownPage();
    const screen::Page& before = console.page(page);
    const int top = console.scrollTop();
    const int bottom = console.scrollBottom();
    const bool inRegion = within(before.cursorRow, top, bottom);
    const bool scrolls = !inRegion || before.cursorRow == bottom;
    const screen::PageCells cells = before.grid.cells();
    require(console.writeLine("") == 0, "a line end cannot fail");
    const screen::PageGrid& after = console.page(page).grid;
    for (int row = 1; row <= Rows; ++row) {
        for (int column = 1; column <= Columns; ++column) {
            const screen::ScreenCell& now = after.cell(row, column);
            const auto old = [&](int r) {
                return cells[static_cast<std::size_t>((r - 1) * Columns + column - 1)];
            };
            if (!scrolls || row < top || row > bottom) {
                require(now == old(row), "a line end moves no cell outside a scroll");
            } else if (row < bottom) {
                require(now == old(row + 1), "a scroll moves each row of the region up one");
            } else {
                require(now.character == ' ' && now.foreground == console.foreground() % 16 &&
                            now.background == console.background() % 8,
                        "the row a scroll brings in is blank in the colours in force");
            }
        }
    }
}

void copyPage(Console& console, FuzzedDataProvider& input) {
    const int from = argument(input);
    const int to = argument(input);
    screen::PageCells cells{};
    checked(console, within(from, 1, PageCount),
            [&] { return console.readPageCells(from, cells); });
    checked(console, within(to, 1, PageCount), [&] { return console.writePageCells(to, cells); });
}

void readCells(const Console& console, FuzzedDataProvider& input) {
    const int page = argument(input);
    const int row = argument(input);
    const int column = argument(input);
    const screen::ScreenCell& cell = console.cell(page, row, column);
    const bool onScreen =
        within(page, 1, PageCount) && within(row, 1, Rows) && within(column, 1, Columns);
    if (!onScreen) require(cell == screen::ScreenCell{}, "a cell off the screen is blank");
    (void)console.cell(row, column);
    (void)console.page(page);
}

void runOperation(Console& console, FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 15)) {
        case 0: console.reset(); break;
        case 1: {
            const int page = argument(input);
            checked(console, within(page, 1, PageCount), [&] { return console.selectPage(page); });
            break;
        }
        case 2: moveCursor(console, input); break;
        case 3: restoreCursor(console, input); break;
        case 4: setColors(console, input); break;
        case 5: setScrollRegion(console, input); break;
        case 6: writeText(console, input, false); break;
        case 7: writeText(console, input, true); break;
        case 8: console.clearScreen(); break;
        case 9: console.beep(); break;
        case 10: copyPage(console, input); break;
        case 11: console.setCursorVisible(input.ConsumeBool()); break;
        case 12: readCells(console, input); break;
        case 13: writeFromColumn(console, input); break;
        case 14: lineEnd(console); break;
        default: {  // a long run of text: scrolling, wrapping, every control code
            const std::string text =
                input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, 4000));
            require(console.writeText(text) == 0, "writing text cannot fail");
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Console console;
    std::uint64_t bells = 0;
    while (input.remaining_bytes() > 0) {
        runOperation(console, input);
        checkRanges(console, bells);
    }
    checkCells(console);
    return 0;
}
