// The console model: the writing rules (fit rule, pending wrap, line ends, scrolling,
// control codes), the per-page state and the arguments that fail with code 5.
#include "screen/console.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace {

using screen::Console;
using screen::IllegalFunctionCall;
using support::trimmedRow;

// Every row of page 1 holds its own name ("r1" .. "r25"), so that scrolling shows.
void nameRows(Console& console) {
    // Needs a region that leaves rows 1 to 24 open to moveCursor, as the power-on region 1 to 24
    // does; row 25 is accepted whatever the region. The result of moveCursor is not looked at, so
    // in a narrower region the refused rows would leave their names behind wherever the cursor
    // stood.
    for (int row = 1; row <= screen::Rows; ++row) {
        console.moveCursor(row, 1);
        console.writeText("r" + std::to_string(row));
    }
}

// Names the rows first and sets the region second, because moveCursor refuses rows above and below
// a narrowed region. The cursor ends at column 1 of the region's top, so a caller that wants it
// elsewhere must move it afterwards.
void fillRegion(Console& console, int top, int bottom) {
    nameRows(console);
    console.setScrollRegion(top, bottom);
}

// The place the next character will take, which under a pending wrap is not where the cursor is
// held. After a character in column 80 of row 3 the expected state is {4, 1, true}; the flag is
// what tells this from a cursor really standing at row 4, column 1.
struct CursorState {
    int row;     // as cursorRow reports it
    int column;  // as cursorColumn reports it
    bool pendingWrap;
};

// One line of the table: setup prepares a new console, text is written to it, then the listed rows
// and the cursor are compared. Rows that are not listed go unchecked, so a case that must leave a
// neighbouring row alone has to list that row too.
struct WriteCase {
    const char* what;
    std::function<void(Console&)> setup;
    std::string text;
    bool asLine;                                    // writeLine instead of writeText
    std::vector<std::pair<int, std::string>> rows;  // row and its text, trailing blanks trimmed
    CursorState cursor;
};

// The numbers are captured by value, since the returned function runs long after this call has
// ended. The row must lie in the region in force or be 25: a refused move is not reported here and
// would show as a wrong result later.
std::function<void(Console&)> at(int row, int column) {
    return [=](Console& console) { console.moveCursor(row, column); };
}

// The move comes after fillRegion, which leaves the cursor at the region's top. The row's own name
// stays in place, so text written further right stands behind it: "X" at row 24, column 4 gives
// "r24X".
std::function<void(Console&)> filledAt(int top, int bottom, int row, int column) {
    return [=](Console& console) {
        fillRegion(console, top, bottom);
        console.moveCursor(row, column);
    };
}

// A character written into column 80 of the row: a pending wrap.
std::function<void(Console&)> pendingAt(int row) {
    // One character always fits in column 80, so the fit rule does not send it to the next row. It
    // fills the row and the wrap waits for whatever is written next.
    return [=](Console& console) {
        console.moveCursor(row, 80);
        console.writeText("A");
    };
}

// The count must not be negative: the cast would turn it into a huge length.
std::string spaces(int count) {
    return std::string(static_cast<std::size_t>(count), ' ');
}
// Runs through the alphabet again and again, so that a piece lost or repeated at a row's end
// shows. Index 80 is 80 % 26 = 2, a 'c': the second row of letters(85) is "cdefg" and that of
// letters(82) is "cd".
std::string letters(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text.push_back(static_cast<char>('a' + i % 26));
    return text;
}

// The fit rule in numbers: from column 78, "ABC" ends in column 80 and stays on its row, while
// "ABCD" would need column 81 and starts on the next row. From column 1 a new row would gain
// nothing, so the text runs on. The length counted is that of the whole string, control codes
// included, which is why "\rA" fits in column 79 but not in column 80.
TEST(ConsoleWriting, FollowsTheRulesOfTheTextScreen) {
    const std::string row80 = letters(80);
    // The length is given because the first byte is 0; without it the string would end there and
    // be empty.
    const std::string glyphs("\0\b\x1b\x7f\xff", 5);
    // clang-format off
    const std::vector<WriteCase> cases = {
        // The fit rule and the pending wrap.
        {"plain text", at(3, 5), "ABC", false,
         {{3, spaces(4) + "ABC"}}, {3, 8, false}},
        {"text that does not fit starts a new row", at(3, 78), "ABCD", false,
         {{3, ""}, {4, "ABCD"}}, {4, 5, false}},
        {"text that fits exactly ends in column 80 with a pending wrap", at(3, 78), "ABC", false,
         {{3, spaces(77) + "ABC"}, {4, ""}}, {4, 1, true}},
        {"from column 1 a long text runs on", at(3, 1), letters(85), false,
         {{3, row80}, {4, letters(85).substr(80)}}, {4, 6, false}},
        {"a long text from column 5 starts a new row, then runs on", at(3, 5), letters(82), false,
         {{3, ""}, {4, row80}, {5, "cd"}}, {5, 3, false}},
        {"the pending wrap is taken by the next character", pendingAt(3), "B", false,
         {{3, spaces(79) + "A"}, {4, "B"}}, {4, 2, false}},
        {"writing up to column 80 of the region's bottom never scrolls",
         filledAt(1, 24, 24, 1), row80, false,
         {{1, "r1"}, {23, "r23"}, {24, row80}}, {24, 1, true}},
        {"a pending wrap at the bottom scrolls when the next character comes",
         [](Console& console) { fillRegion(console, 1, 24); pendingAt(24)(console); }, "B", false,
         {{1, "r2"}, {23, "r24" + spaces(76) + "A"}, {24, "B"}, {25, "r25"}}, {24, 2, false}},
        {"the length that counts includes control codes: CR then A fit in column 79",
         at(3, 79), "\rA", false,
         {{4, "A"}}, {4, 2, false}},
        {"the length that counts includes control codes: in column 80 a new row, then CR",
         at(3, 80), "\rA", false,
         {{4, ""}, {5, "A"}}, {5, 2, false}},
        {"an empty text in column 80 stays", at(3, 80), "", false,
         {{3, ""}}, {3, 80, false}},

        // Line ends and scrolling.
        {"writeLine goes to column 1 of the next row", at(3, 5), "AB", true,
         {{3, spaces(4) + "AB"}}, {4, 1, false}},
        {"writeLine at the region's bottom scrolls the region only",
         filledAt(2, 24, 24, 4), "X", true,
         {{1, "r1"}, {2, "r3"}, {23, "r24X"}, {24, ""}, {25, "r25"}}, {24, 1, false}},
        {"writeLine after a pending wrap moves one row only", at(3, 80), "A", true,
         {{3, spaces(79) + "A"}, {4, ""}}, {4, 1, false}},
        {"writeLine after a pending wrap at the bottom scrolls once",
         filledAt(1, 24, 24, 80), "A", true,
         {{22, "r23"}, {23, "r24" + spaces(76) + "A"}, {24, ""}}, {24, 1, false}},
        {"a one-row region is blanked, the cursor at its column 1",
         filledAt(25, 25, 25, 1), "HELLO", true,
         {{24, "r24"}, {25, ""}}, {25, 1, false}},
        {"a one-row region filled to column 80 keeps its text",
         filledAt(1, 1, 1, 1), row80, false,
         {{1, row80}, {2, "r2"}}, {1, 1, true}},
        {"a one-row region filled to column 80 is blanked once by a line end",
         filledAt(1, 1, 1, 1), row80 + "\r", false,
         {{1, ""}, {2, "r2"}}, {1, 1, false}},
        {"a line end from row 25 outside the region scrolls to the region's bottom",
         filledAt(2, 24, 25, 4), "X", true,
         {{1, "r1"}, {2, "r3"}, {23, "r24"}, {24, ""}, {25, "r25X"}}, {24, 1, false}},
        {"text that does not fit on row 25 outside the region goes to the region's bottom",
         filledAt(2, 24, 25, 79), "XYZ", false,
         {{23, "r24"}, {24, "XYZ"}, {25, "r25"}}, {24, 4, false}},
        {"a pending wrap on row 25 outside the region reports the region's bottom",
         filledAt(2, 24, 25, 80), "X", false,
         {{24, "r24"}, {25, "r25" + spaces(76) + "X"}}, {24, 1, true}},

        // Control codes.
        {"LF and CR are line ends", at(3, 5), "A\nB\rC", false,
         {{3, spaces(4) + "A"}, {4, "B"}, {5, "C"}}, {5, 2, false}},
        {"tab goes to column 1 + 8k", at(3, 1), "\tA\tB", false,
         {{3, spaces(8) + "A" + spaces(7) + "B"}}, {3, 18, false}},
        {"tab from a tab stop goes to the next one", at(3, 9), "\t", false,
         {}, {3, 17, false}},
        {"tab past the last stop stops in column 80", at(3, 75), "\t", false,
         {}, {3, 80, false}},
        {"tab takes a pending wrap", pendingAt(3), "\t", false,
         {{4, ""}}, {4, 9, false}},
        {"11 goes to the region's home", filledAt(2, 24, 10, 5), "\x0b" "A", false,
         {{1, "r1"}, {2, "A2"}}, {2, 2, false}},
        {"12 clears the region only, cursor home", filledAt(2, 24, 10, 5), "\x0c" "A", false,
         {{1, "r1"}, {2, "A"}, {10, ""}, {24, ""}, {25, "r25"}}, {2, 2, false}},
        {"28-31 move the cursor", at(10, 10), "\x1c\x1c\x1d\x1e\x1e\x1f" "A", false,
         {{9, spaces(10) + "A"}}, {9, 12, false}},
        {"28 stops in column 80", at(10, 80), "\x1c", false,
         {}, {10, 80, false}},
        {"29 stops in column 1", at(10, 1), "\x1d", false,
         {}, {10, 1, false}},
        {"30 stops at the region's top", filledAt(5, 20, 5, 3), "\x1e", false,
         {}, {5, 3, false}},
        {"31 stops at the region's bottom", filledAt(5, 20, 20, 3), "\x1f\x1f", false,
         {{20, "r20"}}, {20, 3, false}},
        {"30 and 31 do not leave row 25 outside the region",
         filledAt(2, 24, 25, 3), "\x1e\x1f\x1e", false,
         {}, {25, 3, false}},
        {"cursor codes cancel a pending wrap and move from column 80",
         pendingAt(3), "\x1d" "B", false,
         {{3, spaces(78) + "BA"}}, {3, 80, false}},
        {"the bell writes nothing and keeps a pending wrap", pendingAt(3), "\x07", false,
         {{3, spaces(79) + "A"}, {4, ""}}, {4, 1, true}},
        {"all other codes show their glyph", at(3, 1), glyphs, false,
         {{3, glyphs}}, {3, 6, false}},
    };
    // clang-format on
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        Console console;
        // Runs before the write and without a check of its own. The console is new for each case,
        // so no region, colour or pending wrap is carried over from the case before.
        c.setup(console);
        if (c.asLine) {
            EXPECT_EQ(console.writeLine(c.text), 0);
        } else {
            EXPECT_EQ(console.writeText(c.text), 0);
        }
        // Trailing blanks are cut before comparing, leading ones are not, so the expected texts
        // spell out the columns in front of them. Cases that are about the cursor alone have an
        // empty list.
        for (const auto& [row, text] : c.rows)
            EXPECT_EQ(trimmedRow(console, 1, row), text) << "row " << row;
        // Under a pending wrap this is the row the wrap will lead to. At the region's bottom that
        // is the bottom itself, since the wrap will scroll: a full row 24 in region 1 to 24
        // reports row 24, column 1. From row 25 below the region 2 to 24 it is row 24 as well.
        EXPECT_EQ(console.cursorRow(), c.cursor.row);
        EXPECT_EQ(console.cursorColumn(), c.cursor.column);
        EXPECT_EQ(console.pendingWrap(), c.cursor.pendingWrap);
    }
}

// No fit rule here: the text is broken wherever the row ends. With left column 71, twelve letters
// from column 75 put six in columns 75 to 80 and six in 71 to 76 of the next row, leaving the
// cursor at 77. The wrap to the column is made at once, not left pending. It also happens when the
// cursor stands left of the column after a character: "a\rb" loses a row, because CR leads to
// column 1 and the wrap then moves on once more.
TEST(ConsoleWriting, TextFromAColumnStaysRightOfIt) {
    struct Case {
        const char* what;
        std::function<void(Console&)> setup;
        std::string text;
        // The column to which wrapped text returns. 0 and 81 are refused with code 5.
        int leftColumn;
        std::vector<std::pair<int, std::string>> rows;
        CursorState cursor;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"wraps to the column, row after row", at(3, 75), letters(12), 71,
         {{3, spaces(74) + "abcdef"}, {4, spaces(70) + "ghijkl"}}, {4, 77, false}},
        {"filling the row to column 80 goes on at the column", at(3, 79), "ab", 71,
         {{3, spaces(78) + "ab"}, {4, ""}}, {4, 71, false}},
        {"at the region's bottom each wrap scrolls", filledAt(1, 24, 24, 79), "abcd", 71,
         {{22, "r23"}, {23, "r24" + spaces(75) + "ab"}, {24, spaces(70) + "cd"}}, {24, 73, false}},
        {"from left of the column, each character and then the wrap", at(3, 5), "ab", 71,
         {{3, spaces(4) + "a"}, {4, spaces(70) + "b"}}, {4, 72, false}},
        {"a control code acts as in writeText, then the wrap: CR is a line end",
         at(3, 75), "a\rb", 71,
         {{3, spaces(74) + "a"}, {4, ""}, {5, spaces(70) + "b"}}, {5, 72, false}},
        {"from column 1 a pending wrap is taken by the next character",
         pendingAt(3), "b", 1, {{3, spaces(79) + "A"}, {4, "b"}}, {4, 2, false}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Console console;
        c.setup(console);
        EXPECT_EQ(console.writeFromColumn(c.text, c.leftColumn), 0);
        for (const auto& [row, text] : c.rows)
            EXPECT_EQ(trimmedRow(console, 1, row), text) << "row " << row;
        EXPECT_EQ(console.cursorRow(), c.cursor.row);
        EXPECT_EQ(console.cursorColumn(), c.cursor.column);
        EXPECT_EQ(console.pendingWrap(), c.cursor.pendingWrap);
    }
}

TEST(ConsoleWriting, PendingWrapIsHeldOnTheRowJustWritten) {
    Console console;
    console.moveCursor(3, 80);
    console.writeText("A");
    // The page holds the cursor on the row just written, while cursorRow would answer 4 at this
    // point. Both views are needed: one says where the next character goes, the other which row a
    // move without a row number keeps.
    EXPECT_EQ(console.page(1).cursorRow, 3);
    EXPECT_EQ(console.page(1).cursorColumn, 80);
    // A column alone keeps that row, as the divider repair relies on.
    console.moveCursor(std::nullopt, 51);
    // Any accepted move ends the pending wrap, even one that names a column alone. Were the wrap
    // taken first, the row below would be 4 and not 3.
    EXPECT_FALSE(console.pendingWrap());
    EXPECT_EQ(console.cursorRow(), 3);
    EXPECT_EQ(console.cursorColumn(), 51);
}

TEST(ConsoleWriting, CellsTakeTheColoursInForce) {
    Console console;
    ASSERT_EQ(console.setColors(20, 13), 0);  // 20: 4 blinking; 13 kept as 5
    console.writeText("A");
    // The fields are character, foreground, background and blinking. Foreground 20 is 16 + 4, so
    // it is stored as 4 with blinking on; background 13 is 8 + 5 and is stored as 5.
    EXPECT_EQ(console.cell(1, 1), (screen::ScreenCell{'A', 4, 5, true}));
    EXPECT_EQ(console.cell(1, 2), screen::ScreenCell{}) << "untouched cells keep their colours";

    // Blanks from scrolling and clearing use the colours in force at that moment.
    console.setColors(1, 2);
    // Row 24 is the bottom of the power-on region, so the empty line written next does nothing but
    // scroll. Column 80 is looked at because no text ever stood there.
    console.moveCursor(24, 1);
    console.writeLine("");
    EXPECT_EQ(console.cell(24, 80), (screen::ScreenCell{' ', 1, 2, false}));
    // The old row 24 moved up with its own colours; the new ones went to the row that came in
    // below it.
    EXPECT_EQ(console.cell(23, 80), screen::ScreenCell{});
    console.setColors(14, 6);
    console.clearScreen();
    // Both ends of the region, and row 25, which lies outside it but is cleared with it.
    for (int row : {1, 24, 25})
        EXPECT_EQ(console.cell(row, 40), (screen::ScreenCell{' ', 14, 6, false}));
}

TEST(ConsoleWriting, BellCountsEveryBell) {
    Console console;
    // The literal is split after \x07 because a hexadecimal escape takes in all hex digits that
    // follow, and 'A' is one of them.
    console.writeText(
        "\x07"
        "A\x07");
    console.beep();
    // Two from the text and one from beep: both ways of ringing share one count.
    EXPECT_EQ(console.bellCount(), 3u);
    EXPECT_EQ(trimmedRow(console, 1, 1), "A");
}

TEST(ConsoleScreen, ClearScreenBlanksTheRegionAndRow25Only) {
    Console console;
    fillRegion(console, 3, 20);
    console.moveCursor(10, 10);
    console.writeText("A");  // leaves no pending wrap; clearScreen moves the cursor anyway
    console.clearScreen();
    // Rows 2 and 21 touch the region 3 to 20 from outside, so clearing one row too many at either
    // end would show.
    EXPECT_EQ(trimmedRow(console, 1, 2), "r2");
    EXPECT_EQ(trimmedRow(console, 1, 21), "r21");
    for (int row : {3, 10, 20, 25}) EXPECT_EQ(trimmedRow(console, 1, row), "") << row;
    // The cursor goes to the region's top, not to row 1 of the screen.
    EXPECT_EQ(console.cursorRow(), 3);
    EXPECT_EQ(console.cursorColumn(), 1);
}

TEST(ConsoleScreen, SetScrollRegionPutsTheCursorAtItsTop) {
    Console console;
    // Starts from a pending wrap, so that setting the region is seen to cancel it as well as to
    // move the cursor.
    console.moveCursor(3, 80);
    console.writeText("A");
    ASSERT_EQ(console.setScrollRegion(25, 25), 0);
    EXPECT_EQ(console.scrollTop(), 25);
    EXPECT_EQ(console.scrollBottom(), 25);
    EXPECT_EQ(console.cursorRow(), 25);
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_FALSE(console.pendingWrap());
}

TEST(ConsolePages, EachPageKeepsItsCellsCursorAndPendingWrap) {
    Console console;
    console.writeText("one");
    ASSERT_EQ(console.selectPage(2), 0);
    EXPECT_EQ(console.shownPage(), 2);
    console.moveCursor(5, 80);
    console.writeText("2");
    console.selectPage(1);
    // Page 1 was left after "one", with the cursor in column 4. Neither the move nor the wrap made
    // on page 2 has touched it, so "!" joins the word.
    EXPECT_EQ(console.cursorRow(), 1);
    EXPECT_EQ(console.cursorColumn(), 4);
    console.writeText("!");
    console.selectPage(2);
    EXPECT_TRUE(console.pendingWrap());
    // The character went to row 5, column 80; row 6 is the answer because the wrap is still
    // pending after the page was left and shown again.
    EXPECT_EQ(console.cursorRow(), 6);
    EXPECT_EQ(trimmedRow(console, 1, 1), "one!");
    EXPECT_EQ(trimmedRow(console, 2, 1), "");
    // With three numbers the first is the page; with two, the page shown is meant.
    EXPECT_EQ(console.cell(2, 5, 80).character, '2');
    EXPECT_EQ(console.cell(5, 80).character, '2') << "the shown page";
}

TEST(ConsolePages, OnlyAChangeOfPageSetsTheRegionTo1To24) {
    Console console;
    console.setScrollRegion(2, 24);
    // Row 25 lies outside the region 2 to 24, so a cursor moved by a needless change of region
    // would be noticed.
    console.moveCursor(25, 7);
    console.selectPage(1);
    EXPECT_EQ(console.scrollTop(), 2) << "the same page changes nothing";
    EXPECT_EQ(console.cursorRow(), 25);
    // A real change of page. The region 2 to 24 gives way to 1 to 24, while the cursor at row 25
    // stays with page 1 until that page is shown again.
    console.selectPage(3);
    EXPECT_EQ(console.scrollTop(), 1);
    EXPECT_EQ(console.scrollBottom(), 24);
    console.selectPage(1);
    EXPECT_EQ(console.cursorRow(), 25) << "the page's own cursor is resumed";
    EXPECT_EQ(console.cursorColumn(), 7);
}

TEST(ConsolePages, PageCellsAreReadAndWrittenWhetherShownOrNot) {
    Console console;
    screen::PageCells cells{};
    // Cells run row by row: index 0 is row 1, column 1, and the last index, 25 * 80 - 1 = 1999, is
    // row 25, column 80. Marking both ends shows a shift or a swap of rows and columns.
    cells[0] = {'X', 15, 1, true};
    cells[screen::Rows * screen::Columns - 1] = {'Y', 2, 3, false};
    ASSERT_EQ(console.writePageCells(3, cells), 0);
    // Writing to a page does not show it, and page 1 stays blank.
    EXPECT_EQ(console.shownPage(), 1);
    EXPECT_EQ(console.cell(3, 1, 1), cells[0]);
    EXPECT_EQ(console.cell(3, 25, 80).character, 'Y');
    EXPECT_EQ(trimmedRow(console, 1, 1), "");

    screen::PageCells back{};
    ASSERT_EQ(console.readPageCells(3, back), 0);
    EXPECT_EQ(back, cells);
}

// Several calls pair one bad argument with good ones, such as row 5 with column 81, so that a call
// which applies the good part before it checks the rest is caught.
TEST(ConsoleArguments, OutOfRangeFailsWithCode5AndChangesNothing) {
    struct Case {
        const char* what;
        std::function<int(Console&)> call;
    };
    // Held by reference in the page-cell cases, so it must be declared before the table and
    // outlive it. The loop fills it anew for each case.
    screen::PageCells scratch{};
    const std::vector<Case> cases = {
        {"page 0", [](Console& c) { return c.selectPage(0); }},
        {"page 4", [](Console& c) { return c.selectPage(4); }},
        {"row above the region", [](Console& c) { return c.moveCursor(1, 1); }},
        {"row below the region", [](Console& c) { return c.moveCursor(23, std::nullopt); }},
        {"row 26", [](Console& c) { return c.moveCursor(26, 1); }},
        {"column 0", [](Console& c) { return c.moveCursor(std::nullopt, 0); }},
        {"column 81 with a good row", [](Console& c) { return c.moveCursor(5, 81); }},
        {"foreground -1", [](Console& c) { return c.setColors(-1, std::nullopt); }},
        {"foreground 32 with good others", [](Console& c) { return c.setColors(32, 1, 1); }},
        {"background 16", [](Console& c) { return c.setColors(1, 16); }},
        {"background -1", [](Console& c) { return c.setColors(std::nullopt, -1); }},
        {"border 16", [](Console& c) { return c.setColors(1, 1, 16); }},
        {"region top 0", [](Console& c) { return c.setScrollRegion(0, 5); }},
        {"region top below bottom", [](Console& c) { return c.setScrollRegion(6, 5); }},
        {"region bottom 26", [](Console& c) { return c.setScrollRegion(1, 26); }},
        {"read page 0", [&](Console& c) { return c.readPageCells(0, scratch); }},
        {"write page 4", [&](Console& c) { return c.writePageCells(4, scratch); }},
        {"text from column 0", [](Console& c) { return c.writeFromColumn("A", 0); }},
        {"text from column 81", [](Console& c) { return c.writeFromColumn("A", 81); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Console console;
        // The region comes before the cursor, because setting it moves the cursor and cancels a
        // pending wrap. Its limits 3 and 22 are what make rows 1 and 23 bad arguments.
        console.setScrollRegion(3, 22);
        // None of these are the power-on values 7, 0 and 0, so a call that fell back to those
        // would show as well.
        console.setColors(2, 3, 4);
        console.moveCursor(5, 80);
        console.writeText("A");  // a pending wrap, which a failed move must not cancel
        scratch.fill(screen::ScreenCell{'s', 1, 1, false});
        // A full copy taken before the call. It must not share cells with the console, or the
        // comparison of the grids below could not fail.
        const Console before = console;

        EXPECT_EQ(c.call(console), IllegalFunctionCall);
        EXPECT_EQ(console.shownPage(), 1);
        EXPECT_EQ(console.page(1).grid, before.page(1).grid);
        // Read from the page and not from cursorRow, which under the pending wrap would answer 6.
        EXPECT_EQ(console.page(1).cursorRow, 5);
        EXPECT_EQ(console.page(1).cursorColumn, 80);
        EXPECT_TRUE(console.pendingWrap());
        EXPECT_EQ(console.foreground(), 2);
        EXPECT_EQ(console.background(), 3);
        EXPECT_EQ(console.border(), 4);
        EXPECT_EQ(console.scrollTop(), 3);
        EXPECT_EQ(console.scrollBottom(), 22);
        // The failed read of page 0 must leave the caller's buffer as it was.
        EXPECT_EQ(scratch[0].character, 's');
    }
}

TEST(ConsoleArguments, TheLimitsThemselvesAreAccepted) {
    Console console;
    EXPECT_EQ(console.setColors(31, 15, 15), 0);
    EXPECT_EQ(console.setColors(0, 0, 0), 0);
    EXPECT_EQ(console.setScrollRegion(1, 25), 0);
    EXPECT_EQ(console.moveCursor(25, 80), 0);
    // A region of one row is allowed, since top and bottom may be equal. It also makes row 5 the
    // sole row, besides 25, that the moves below may name.
    EXPECT_EQ(console.setScrollRegion(5, 5), 0);
    EXPECT_EQ(console.moveCursor(25, 1), 0) << "row 25 whatever the region";
    EXPECT_EQ(console.moveCursor(5, std::nullopt), 0);
    // With both left out there is nothing to check, and the call succeeds.
    EXPECT_EQ(console.moveCursor(std::nullopt, std::nullopt), 0);
    EXPECT_EQ(console.selectPage(3), 0);
}

TEST(ConsoleQueries, OutsideTheScreenAnswerBlankCells) {
    Console console;
    // Gives the top left cell a content, so that a query which pulled 0 up to 1 instead of
    // answering a blank would find the 'A'.
    console.writeText("A");
    // Each triple has one number just past its limit and two good ones: page 0 or 4, row 0 or 26,
    // column 0 or 81.
    for (auto [page, row, column] : std::vector<std::array<int, 3>>{
             {0, 1, 1}, {4, 1, 1}, {1, 0, 1}, {1, 26, 1}, {1, 1, 0}, {1, 1, 81}}) {
        EXPECT_EQ(console.cell(page, row, column), screen::ScreenCell{})
            << page << " " << row << " " << column;
    }
    // A page that does not exist still answers with a grid that can be read, and its cells are
    // blank.
    EXPECT_EQ(console.page(0).grid.cell(1, 1), screen::ScreenCell{});
    EXPECT_EQ(console.cell(1, 1).character, 'A');
}

TEST(ConsoleState, ResetRestoresPowerOnButNeverTurnsTheBellCountBack) {
    Console console;
    // Leaves page 1 and changes colours, text and cursor visibility, so that the checks after the
    // reset do not pass merely because nothing had changed.
    console.selectPage(2);
    console.setColors(20, 3, 5);
    console.writeText("A\x07");
    console.setCursorVisible(false);
    console.reset();
    // The one bell rung before the reset still counts, so whoever compares the count with an
    // earlier reading does not see it fall.
    EXPECT_EQ(console.bellCount(), 1u);
    EXPECT_EQ(console.shownPage(), 1);
    // Compared with the same page of a new console, which covers the colours of the cells as well
    // as the 'A'. Page 2 was the one shown, so the reset must clear more than page 1.
    EXPECT_EQ(console.page(2).grid, Console().page(2).grid);
    EXPECT_EQ(console.foreground(), 7);
    EXPECT_EQ(console.background(), 0);
    EXPECT_EQ(console.border(), 0);
    EXPECT_EQ(console.scrollTop(), 1);
    EXPECT_EQ(console.scrollBottom(), 24);
    EXPECT_TRUE(console.cursorVisible());
    EXPECT_EQ(console.cursorRow(), 1);
    EXPECT_EQ(console.cursorColumn(), 1);
}

}  // namespace
