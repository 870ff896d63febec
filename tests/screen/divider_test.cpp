// The divider: the full redraw, the repair of one cell, the move, and columns that a
// hand-edited settings file may bring.
#include "screen/divider.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "core/keys.h"
#include "core/system.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "tests/screen/distinct_colors_page.h"
#include "tests/support/fake_platform.h"
#include "tests/support/screen_setup.h"

namespace {

// Draws, repairs and moves the bar on the prepared menu page, then reads the outcome back from the
// console's cells, cursor, colours, scroll region and receive event. The fixture sets the bar's
// column to 51 but draws nothing, so a test that needs a bar on the page calls drawDivider first.
// Two helpers compare a whole column of the work area with the colour roles. The last two tests
// arm the error handler and queue keys beforehand, because a refused column ends in a message that
// waits for an answer.
constexpr std::uint8_t Shade = 177;

class DividerTest : public screentest::DistinctColorsPage {
protected:
    DividerTest() { system.divider.column = 51; }

    // A failed ASSERT leaves this helper but not the calling test, which goes on with its own
    // checks.
    void expectBarAt(int column) const {
        for (int row = screen::workTop; row <= screen::workBottom; ++row) {
            ASSERT_EQ(cell(row, column).character, Shade) << "row " << row;
            ASSERT_EQ(cell(row, column).foreground, colorOf(screen::VerticalBar)) << row;
            ASSERT_EQ(cell(row, column).background, colorOf(screen::Background)) << row;
        }
    }

    // The background is checked as well, because a cell blanked in the wrong colour still holds a
    // space.
    void expectBlankColumn(int column) const {
        for (int row = screen::workTop; row <= screen::workBottom; ++row) {
            ASSERT_EQ(cell(row, column).character, ' ') << "row " << row;
            ASSERT_EQ(cell(row, column).background, colorOf(screen::Background)) << row;
        }
    }
};

TEST_F(DividerTest, DrawDividerKeepsCursorBackgroundAndRegionAndSetsTheWorkForeground) {
    // Stopped beforehand, so that the On found at the end can come from drawDivider alone.
    system.events.receive[1].state = core::EventState::Stopped;
    screen::setColors(system, 3, 4);  // another foreground and background in force
    screen::drawDivider(system);

    for (int row = screen::workTop; row <= screen::workBottom; ++row) {
        ASSERT_EQ(cell(row, 51).character, Shade) << "row " << row;
        ASSERT_EQ(cell(row, 51).foreground, colorOf(screen::VerticalBar)) << row;
        ASSERT_EQ(cell(row, 51).background, 4) << "the background in force, row " << row;
    }
    EXPECT_EQ(cell(1, 51).character, ' ') << "the title bar row is not the bar's";
    EXPECT_EQ(cell(25, 51).character, ' ') << "nor the prompt line";
    EXPECT_EQ(system.console.cursorRow(), 9);
    EXPECT_EQ(system.console.cursorColumn(), 33);
    // The two colours end differently: the foreground 3 gives way to the work colour, the
    // background 4 stays.
    EXPECT_EQ(system.console.foreground(), colorOf(screen::Foreground));
    EXPECT_EQ(system.console.background(), 4);
    EXPECT_EQ(system.console.scrollTop(), screen::workTop);
    EXPECT_EQ(system.console.scrollBottom(), screen::workBottom);
    EXPECT_EQ(receiveState(), core::EventState::On) << "on at the end, whatever it was";
}

TEST_F(DividerTest, ABarInTheLastColumnKeepsEveryCellAndScrollsNothing) {
    // A character written in column 80 leaves a wrap pending; carried out on row 24 it would
    // scroll the work area and move the text off that row.
    system.divider.column = 80;
    screen::moveCursor(system, 24, 1);
    screen::writeText(system, "bottom row");
    screen::drawDivider(system);
    expectBarAt(80);
    EXPECT_EQ(support::trimmedRow(system.console, 3, 24).substr(0, 10), "bottom row");
    EXPECT_EQ(system.console.cursorRow(), 24);
    EXPECT_EQ(system.console.cursorColumn(), 11);
}

TEST_F(DividerTest, RepairDividerCellOnThePromptLineChangesNothing) {
    screen::moveCursor(system, 25, 12);
    // The cursor's row picks the cell to repair, and row 25 lies outside the work area, so the
    // page must compare equal.
    const screen::PageCells before = support::pageCells(system, screen::MenuPage);
    screen::repairDividerCell(system);
    EXPECT_EQ(support::pageCells(system, screen::MenuPage), before);
    EXPECT_EQ(system.console.cursorRow(), 25);
    EXPECT_EQ(system.console.cursorColumn(), 12);
}

TEST_F(DividerTest, RepairDividerCellDrawsOneCellAndLeavesTheEventAlone) {
    system.events.receive[1].state = core::EventState::Stopped;
    screen::moveCursor(system, 12, 20);
    screen::repairDividerCell(system);
    EXPECT_EQ(cell(12, 51).character, Shade);
    EXPECT_EQ(cell(12, 51).foreground, colorOf(screen::VerticalBar));
    EXPECT_EQ(cell(11, 51).character, ' ');
    EXPECT_EQ(cell(13, 51).character, ' ');
    EXPECT_EQ(system.console.cursorRow(), 12);
    EXPECT_EQ(system.console.cursorColumn(), 20);
    EXPECT_EQ(system.console.foreground(), colorOf(screen::Foreground));
    EXPECT_EQ(receiveState(), core::EventState::Stopped);
}

TEST_F(DividerTest, RepairDuringAPendingWrapDrawsOnTheRowJustWritten) {
    screen::moveCursor(system, 12, 1);
    screen::writeText(system, std::string(80, 'a'));  // a wrap is pending in column 80
    screen::repairDividerCell(system);
    EXPECT_EQ(cell(12, 51).character, Shade);
    EXPECT_EQ(cell(13, 51).character, ' ');
    // The row stays 12, but the pending wrap is spent: the cursor ends in column 1 of the same
    // row.
    EXPECT_EQ(system.console.cursorRow(), 12);
    EXPECT_EQ(system.console.cursorColumn(), 1);
}

TEST_F(DividerTest, MoveDividerBlanksTheOldBarInTheBackgroundAndDrawsTheNewOne) {
    screen::drawDivider(system);
    screen::moveDivider(system, system.divider.column, 40);
    expectBlankColumn(51);
    expectBarAt(40);
    EXPECT_EQ(system.divider.column, 40);
    EXPECT_EQ(system.divider.glyph, Shade);
    EXPECT_EQ(receiveState(), core::EventState::On);
    EXPECT_EQ(system.console.cursorRow(), 9);
    EXPECT_EQ(system.console.cursorColumn(), 33);
}

TEST_F(DividerTest, MoveDividerWithEqualColumnsLeavesTheBarDrawn) {
    // The old column has to be blanked before the new one is drawn; in the other order equal
    // columns would end up without a bar.
    screen::moveDivider(system, 51, 51);
    expectBarAt(51);
    EXPECT_EQ(system.divider.glyph, Shade);
}

// A column off the screen reaches the divider only from a hand-edited settings file:
// the console refuses it (code 5), which is reported once, and nothing is drawn.
TEST_F(DividerTest, AColumnOffTheScreenIsReportedOnceAndDrawsNothing) {
    // Unarmed, the first refused column would end in a FatalError instead of a message.
    system.errors.armed = true;
    for (int column : {0, -5, 81, 300}) {
        SCOPED_TRACE(column);
        system.divider.column = static_cast<std::int16_t>(column);
        system.events.receive[1].state = core::EventState::On;
        const screen::PageCells before = support::pageCells(system, screen::MenuPage);
        const std::uint64_t bells = system.console.bellCount();
        platform.type("  ");  // answers two messages

        screen::drawDivider(system);
        // One bell for the whole column, not one for each row tried.
        EXPECT_EQ(system.console.bellCount(), bells + 1);
        // The repair works on the cursor's row, so the cursor has to stand in the work area; on
        // row 25 nothing would be tried and no message would come.
        screen::moveCursor(system, 12, 20);
        screen::repairDividerCell(system);
        EXPECT_EQ(system.console.bellCount(), bells + 2);

        EXPECT_TRUE(platform.scriptDone());
        const screen::PageCells after = support::pageCells(system, screen::MenuPage);
        // Row 25 held the messages; rows 1 to 24 are as they were.
        for (int index = 0; index < 24 * screen::Columns; ++index)
            ASSERT_EQ(after[index], before[index]) << "row " << index / 80 + 1;
        EXPECT_EQ(system.console.cursorRow(), 12);
        EXPECT_EQ(system.console.cursorColumn(), 20);
        EXPECT_EQ(receiveState(), core::EventState::On);
        screen::moveCursor(system, 9, 33);
    }
}

TEST_F(DividerTest, ARestartDuringAMoveLeavesTheShadeGlyph) {
    system.errors.armed = true;
    platform.press(core::KeyQuit);  // the answer to the message restarts the system
    // Column 0 is refused while the old bar is being blanked, so Restart passes through the middle
    // of the move; the glyph must already be Shade when the exception gets out.
    EXPECT_THROW(screen::moveDivider(system, 0, 40), core::Restart);
    EXPECT_EQ(system.divider.glyph, Shade);
}

}  // namespace
