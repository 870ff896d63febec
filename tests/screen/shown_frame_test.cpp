// The frame the platform draws: the shown page of the console model, with its cursor,
// border and bells, and nothing of the pages not shown.
#include "screen/shown_frame.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

std::size_t at(int row, int column) {
    return static_cast<std::size_t>((row - 1) * screen::Columns + (column - 1));
}

TEST(ShownFrame, CopiesTheShownPageItsCursorBorderAndBells) {
    screen::Console console;
    console.selectPage(2);
    console.writeText("hidden");
    console.selectPage(3);
    console.setColors(30, 12, 9);  // blinking yellow on red (12 % 8), border 9
    console.moveCursor(5, 79);
    console.writeText("AB");  // B in column 80: the wrap is pending
    console.beep();
    console.beep();
    console.setCursorVisible(false);

    const platform::TerminalFrame frame = screen::shownFrame(console);
    const platform::TerminalCell b = frame.cells[at(5, 80)];
    EXPECT_EQ(b.character, 'B');
    EXPECT_EQ(b.foreground, 14);
    EXPECT_EQ(b.background, 4);
    EXPECT_TRUE(b.blink);
    EXPECT_EQ(frame.cells[at(5, 79)].character, 'A');
    EXPECT_EQ(frame.cells[at(1, 1)], platform::TerminalCell{}) << "page 2's text is not shown";
    EXPECT_EQ(frame.cursorRow, 6) << "a pending wrap shows at the next row's start";
    EXPECT_EQ(frame.cursorColumn, 1);
    EXPECT_FALSE(frame.cursorVisible);
    EXPECT_EQ(frame.border, 9);
    EXPECT_EQ(frame.bellCount, 2u);
}

}  // namespace
