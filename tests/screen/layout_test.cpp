// The title bars cell by cell in both variants, and the prompt line's open and close.
#include "screen/layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/system.h"
#include "screen/screen_ops.h"
#include "settings/settings_file.h"
#include "tests/screen/distinct_colors_page.h"
#include "tests/support/fake_platform.h"
#include "tests/support/screen_setup.h"

namespace {

using screen::ColorRole;

// Draws the title bars over a patterned page and compares row 1 cell by cell with a table of
// coloured pieces, then checks what a bar leaves of the cursor, the colours, the scroll region and
// the receive event. The later tests open and close the prompt line. openPrompt hands out the
// cursor position through two arguments and stops the event; closePrompt takes the same two
// values, puts the cursor back and turns the event on. Wraps pending in column 80 run through
// these tests, because carrying one out at the wrong moment would scroll the page.
constexpr ColorRole H = screen::CommandLineHilite;
constexpr ColorRole T = screen::CommandLineText;

// firstColumn could be worked out from the texts before it; the test checks it against the running
// column, so a miscounted text is caught at the next piece.
struct Piece {
    int firstColumn;
    std::string text;
    ColorRole foreground;
};

struct BarCase {
    std::string name;
    std::function<void(System&)> draw;
    std::vector<Piece> pieces;
};

// The pieces of a bar add up to 80 columns: in the menu bar the last one takes 9 from column 72
// and so ends in column 80. Plain does not mean free of highlight, for the plain file bar keeps
// its last piece in H. In the editor bar the control codes 0x18 to 0x1B must land in cells as
// characters.
std::vector<BarCase> barCases() {
    using screen::drawFileBar;
    using screen::drawMenuBar;
    using screen::drawTerminalBar;
    return {
        {"menu highlighted",
         [](System& s) { drawMenuBar(s, true); },
         {{1, "    T", H},
          {6, "erminal    ", T},
          {17, "F", H},
          {18, "ile    ", T},
          {25, "B", H},
          {26, "aud rate                ", T},
          {50, "S", H},
          {51, "creen     ", T},
          {61, "F1", H},
          {63, "=Help    ", T},
          {72, "<Esc>    ", H}}},
        {"menu plain",
         [](System& s) { drawMenuBar(s, false); },
         {{1, "    ", T},
          {5, "Terminal    ", T},
          {17, "File    ", T},
          {25, "Baud rate    ", T},
          {38, "            Screen     ", T},
          {61, "F1=Help    ", T},
          {72, "<Esc>    ", T}}},
        {"file highlighted",
         [](System& s) { drawFileBar(s, true); },
         {{1, "    O", H},
          {6, "pen    ", T},
          {13, "G", H},
          {14, "o   ", T},
          {18, "<0-9>   <ENTER>    <SPACE>    F6", H},
          {50, "=Switch    ", T},
          {61, "F1", H},
          {63, "=Help    ", T},
          {72, "<Esc>    ", H}}},
        {"file plain",
         [](System& s) { drawFileBar(s, false); },
         {{1, "    Open    Go   <0-9>   <ENTER>    <SPACE>    F6=Switch    ", T},
          {61, "F1=Help    ", T},
          {72, "<Esc>    ", H}}},
        {"terminal highlighted",
         [](System& s) { drawTerminalBar(s, true); },
         {{1, "    <Alt>R", H},
          {11, "epeat    ", T},
          {20, "                            F6", H},
          {50, "=Switch    ", T},
          {61, "F1", H},
          {63, "=Help    ", T},
          {72, "<Esc>    ", H}}},
        {"terminal plain",
         [](System& s) { drawTerminalBar(s, false); },
         {{1, "    <Alt>R", T},
          {11, "epeat    ", T},
          {20, "                            F6=Switch    F1", T},
          {63, "=Help    ", T},
          {72, "<Esc>    ", T}}},
        {"editor",
         [](System& s) { screen::drawEditorBar(s); },
         {{1, "    ", H},
          {5, "\x18", H},
          {6, "    ", H},
          {10, "\x19", H},
          {11, "    ", T},
          {15, "\x1b", H},
          {16, "    ", H},
          {20, "\x1a", H},
          {21, "    ", T},
          {25, "U", H},
          {26, "p    ", T},
          {31, "D", H},
          {32, "own          ", T},
          {45, "                           <Esc>    ", H}}},
    };
}

// rfind with position 0 tests for a prefix, so both terminal cases match. The case name thus
// decides what the test expects, and renaming a case can change its checks.
bool isTerminalBar(const BarCase& bar) {
    return bar.name.rfind("terminal", 0) == 0;
}

using LayoutTest = screentest::DistinctColorsPage;

TEST_F(LayoutTest, EveryBarFillsRowOneCellByCellInItsColours) {
    for (const BarCase& bar : barCases()) {
        SCOPED_TRACE(bar.name);
        support::preparePages(system, screen::MenuPage, 9, 33);
        // On a blank page a scroll or a stray blank could go unseen; the pattern shows both.
        support::fillWithPattern(system, screen::MenuPage);
        const screen::PageCells before = support::pageCells(system, screen::MenuPage);
        // Set afresh for each bar, because the terminal bars stop it.
        system.events.receive[1].state = core::EventState::On;
        screen::setColors(system, 3, 4, 5);  // colours other than the work colours

        bar.draw(system);

        int column = 1;
        for (const Piece& piece : bar.pieces) {
            ASSERT_EQ(piece.firstColumn, column) << "the expected pieces run on: " << piece.text;
            for (char character : piece.text) {
                const screen::ScreenCell& shown = cell(1, column);
                EXPECT_EQ(shown.character, static_cast<std::uint8_t>(character)) << column;
                EXPECT_EQ(shown.foreground, colorOf(piece.foreground)) << column;
                // The expected value is the number on the screen, not the role's own: a background
                // of 11 is shown as 3, and must not turn on blink instead.
                EXPECT_EQ(shown.background, 3) << "11 shows as 11 - 8, column " << column;
                EXPECT_FALSE(shown.blink);
                ++column;
            }
        }
        EXPECT_EQ(column, 81);

        const screen::PageCells after = support::pageCells(system, screen::MenuPage);
        // The terminal bars also blank row 25, so for them the comparison ends with row 24. It
        // starts at index 80, which is row 2, column 1.
        const int lastUnchangedRow = isTerminalBar(bar) ? 24 : 25;
        for (int index = 80; index < lastUnchangedRow * 80; ++index)
            ASSERT_EQ(after[index], before[index]) << "row " << index / 80 + 1 << " moved";

        EXPECT_EQ(system.console.scrollTop(), screen::workTop);
        EXPECT_EQ(system.console.scrollBottom(), screen::workBottom);
        EXPECT_EQ(system.console.foreground(), colorOf(screen::Foreground));
        EXPECT_EQ(system.console.background(), colorOf(screen::Background));
        EXPECT_EQ(system.console.border(), colorOf(screen::Border));
        // The bar ends in column 80, where a wrap could be left pending and would misplace the
        // next text written.
        EXPECT_FALSE(system.console.pendingWrap());
        // The terminal bars do not put things back: the cursor is left at row 2, column 1 and the
        // event stopped. Code that draws one has to place the cursor itself and get the event
        // turned on by a later call such as closePrompt.
        if (isTerminalBar(bar)) {
            EXPECT_EQ(system.console.cursorRow(), 2);
            EXPECT_EQ(system.console.cursorColumn(), 1);
            EXPECT_EQ(receiveState(), core::EventState::Stopped);
            for (int c = 1; c <= 80; ++c) {
                ASSERT_EQ(cell(25, c).character, ' ') << c;
                ASSERT_EQ(cell(25, c).foreground, colorOf(screen::PromptLineText)) << c;
                ASSERT_EQ(cell(25, c).background, colorOf(screen::PromptLineBackground)) << c;
            }
        } else {
            EXPECT_EQ(system.console.cursorRow(), 9);
            EXPECT_EQ(system.console.cursorColumn(), 33);
            EXPECT_EQ(receiveState(), core::EventState::On) << "these bars leave the event alone";
        }
    }
}

TEST_F(LayoutTest, BarsKeepTheCursorOnThePromptLineAndDuringAPendingWrap) {
    screen::moveCursor(system, 25, 40);
    screen::drawFileBar(system, true);
    EXPECT_EQ(system.console.cursorRow(), 25);
    EXPECT_EQ(system.console.cursorColumn(), 40);

    // The bar does not give the pending wrap back as such; it leaves the cursor where the next
    // character would have gone, row 11, column 1.
    screen::moveCursor(system, 10, 71);
    screen::writeText(system, "0123456789");  // ends in column 80: a wrap is pending
    screen::drawMenuBar(system, true);
    EXPECT_EQ(system.console.cursorRow(), 11);
    EXPECT_EQ(system.console.cursorColumn(), 1);
}

TEST_F(LayoutTest, ABarWhoseColourTheConsoleRefusesIsReportedOnceAndTheWorkGoesOn) {
    system.errors.armed = true;
    system.settings.colors[screen::CommandLineText] = 40;  // edited into the file by hand
    settings::applyColors(system);
    // One key for one message: a second message would find no answer in the script.
    platform.type(" ");  // answers the error message
    const std::uint64_t bells = system.console.bellCount();

    screen::drawMenuBar(system, true);

    EXPECT_EQ(system.console.bellCount(), bells + 1) << "one error message";
    EXPECT_TRUE(platform.scriptDone());
    // Not even the first piece stays, though its highlight colour is not the refused one.
    EXPECT_EQ(support::trimmedRow(system.console, screen::MenuPage, 1), "") << "no bar";
    EXPECT_EQ(system.console.cursorRow(), 9);
    EXPECT_EQ(system.console.cursorColumn(), 33);
    EXPECT_EQ(system.console.scrollTop(), screen::workTop);
}

TEST_F(LayoutTest, OpenPromptSavesTheCursorBlanksRowTwentyFiveAndStopsTheEvent) {
    struct Case {
        int row;
        int savedRow;
    };
    // A wrap pending in column 80 saves column 1 of the next row; at the bottom of the
    // work area the row itself.
    for (Case c : {Case{10, 11}, Case{24, 24}}) {
        SCOPED_TRACE(c.row);
        support::preparePages(system, screen::MenuPage);
        system.events.receive[1].state = core::EventState::On;
        // Six characters from column 75 end in column 80 with the wrap pending. Carried out on row
        // 24, that wrap would scroll the work area and change the row kept below.
        screen::moveCursor(system, c.row, 75);
        screen::writeText(system, "abcdef");
        const std::string rowBefore = support::rowText(system.console, 3, c.row);
        int savedRow = 0;
        int savedColumn = 0;
        screen::openPrompt(system, savedRow, savedColumn);
        EXPECT_EQ(savedRow, c.savedRow);
        EXPECT_EQ(savedColumn, 1);
        EXPECT_EQ(receiveState(), core::EventState::Stopped);
        EXPECT_EQ(system.console.cursorRow(), 25);
        EXPECT_EQ(system.console.cursorColumn(), 1);
        // The region now starts at row 25, which keeps prompt text from moving the work area.
        EXPECT_EQ(system.console.scrollTop(), 25);
        EXPECT_EQ(cell(25, 80).background, colorOf(screen::PromptLineBackground));
        EXPECT_EQ(support::rowText(system.console, 3, c.row), rowBefore) << "nothing scrolled";
    }
}

TEST_F(LayoutTest, PromptTextEndingInColumnEightyStaysUntilClosePromptBlanksRowTwentyFive) {
    screen::drawTerminalBar(system, true);  // leaves the event stopped
    ASSERT_EQ(receiveState(), core::EventState::Stopped);
    screen::moveCursor(system, 7, 12);
    screen::writeText(system, "work");
    const std::string row24 = support::rowText(system.console, 3, 24);
    int savedRow = 0;
    int savedColumn = 0;
    screen::openPrompt(system, savedRow, savedColumn);
    // One blank and 79 characters fill the row exactly. The wrap left pending must not be carried
    // out, or the region of row 25 would scroll the text away while it is still needed.
    screen::writeText(system, " " + std::string(79, 'x'));
    EXPECT_EQ(support::rowText(system.console, 3, 25), " " + std::string(79, 'x'));

    screen::closePrompt(system, savedRow, savedColumn);

    EXPECT_EQ(support::trimmedRow(system.console, 3, 25), "");
    EXPECT_EQ(cell(25, 1).background, colorOf(screen::PromptLineBackground));
    EXPECT_EQ(support::rowText(system.console, 3, 24), row24) << "the work area did not scroll";
    EXPECT_EQ(receiveState(), core::EventState::On) << "on, though stopped before the prompt";
    EXPECT_EQ(system.console.cursorRow(), 7);
    // Four letters written from column 12 had put the cursor in column 16 before the prompt
    // opened.
    EXPECT_EQ(system.console.cursorColumn(), 16);
    EXPECT_EQ(system.console.scrollTop(), screen::workTop);
    EXPECT_EQ(system.console.scrollBottom(), screen::workBottom);
    EXPECT_EQ(system.console.foreground(), colorOf(screen::Foreground));
    EXPECT_EQ(system.console.border(), colorOf(screen::Border));
}

TEST_F(LayoutTest, ASecondOpenPromptSavesTheCursorOnRowTwentyFive) {
    int row = 0;
    int column = 0;
    screen::openPrompt(system, row, column);
    screen::writeText(system, " question");
    // The same variables are passed again, so the position saved by the first call is lost. Nine
    // characters from column 1 give the new one, row 25, column 10; a caller that wants to return
    // to the work area has to keep the first position elsewhere.
    screen::openPrompt(system, row, column);
    EXPECT_EQ(row, 25);
    EXPECT_EQ(column, 10);
    EXPECT_EQ(support::trimmedRow(system.console, 3, 25), "");
    screen::closePrompt(system, row, column);
    EXPECT_EQ(system.console.cursorRow(), 25);
    EXPECT_EQ(system.console.cursorColumn(), 10);
}

}  // namespace
