// The help windows: what each shows, that its page comes back cell for cell however it
// is closed, nested windows, and replies that arrive while a window is up.
#include "screen/help.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core.h"
#include "core/events.h"
#include "core/keyboard.h"
#include "core/keys.h"
#include "core/system.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "serial/channel.h"
#include "serial/receive_display.h"
#include "tests/support/fake_platform.h"
#include "tests/support/screen_setup.h"

namespace {

// Opens the help windows over a page filled with a pattern and checks them at two moments: while a
// window waits for its key, through callbacks in the key script, and after it has closed. A table
// describes the windows, and expectedBox turns an entry into the characters the box should show.
// preparePage must run before a window is opened, since it takes the snapshot that
// expectPageRestored compares with. The fixture also opens COM2 with a live receive event, so that
// the reply tests can let the controller speak while a window is up.
inline constexpr char OpenString[] = "COM2:1200,N,8,1,CS30000,DS30000";

// Rows are screen rows, not offsets into the window; expectedBox subtracts the window's top.
struct Line {
    int row;
    std::string text;
};

// The size counts the frame: 16 rows from top 6 reach row 21, and 68 columns from left 5 reach
// column 72. textColumn is a screen column too, so 9 is the fifth column of that box.
struct Window {
    std::string name;
    int page;
    std::function<void(System&)> show;
    int top, left, rows, columns, textColumn;
    std::string plainBar;
    // The first highlighted column. With 72 the nine cells 72 to 80 are highlighted; 81 lies past
    // the last column and means none.
    int plainBarHiliteFrom;  // the plain file bar keeps "<Esc>    " highlighted
    std::vector<Line> lines;
};

// The order matters: tests below take the general help with front() and the terminal help with
// back().
std::vector<Window> windows() {
    return {
        {"general help",
         screen::MenuPage,
         screen::showGeneralHelp,
         6,
         5,
         16,
         68,
         9,
         "    Terminal    File    Baud rate                Screen     F1=Help    <Esc>    ",
         81,
         {{8, "   The KORVEX program enables the user to control the Trelwyn"},
          {9, "PX2950 motion controller with any PC. Seperate screens are"},
          {10, "provided for operation from the keyboard (TERMINAL) or from a"},
          {11, "file stored on disk. When running from a file it is possible"},
          {12, "to single step or send the instructions continuously."},
          {14, "   The baud rate or Comm port # may be changed with the Baud"},
          {15, "command. Be sure to reset the PX2950 (power-down) first."},
          {17, "   Any changes for baud, Comm port or screen colors will be"},
          {18, "saved in a file named KORVEX.DAT. If this file is unavailable"},
          {19, "on start up, the program will use default parameters and"},
          {20, "create the KORVEX.DAT file."}}},
        {"file help",
         screen::FilePage,
         screen::showFileHelp,
         3,
         15,
         19,
         64,
         19,
         "    Open    Go   <0-9>   <ENTER>    <SPACE>    F6=Switch    F1=Help    <Esc>    ",
         72,
         {{5, "<Open>   open file for downloading to PX2950"},
          {6, "         include path if not in the current directory"},
          {7, "         use backspace or <Ctrl>H to edit filename"},
          {9, "<Go>     to download entire file. Press any key to stop;"},
          {10, "         and wait for futher input"},
          {12, "<0-9>    enter the number (to 4 digits) of lines to do."},
          {13, "         the line numbers are provided for reference;"},
          {14, "         they are not from the source file."},
          {16, "<ENTER>  to send a single instruction to the PX2950"},
          {17, "<SPACE>  press the space bar to skip the instruction"},
          {19, "<F6>     switches from FILE to TERMINAL directly"}}},
        {"terminal help",
         screen::TerminalPage,
         screen::showTerminalHelp,
         4,
         15,
         12,
         61,
         19,
         "    <Alt>Repeat    " + std::string(28, ' ') + "F6=Switch    F1=Help    <Esc>    ",
         81,
         {{6, "Type instruction(s) for PX2950 and press <Enter>"},
          {7, "  (any response from the PX2950 will appear in the"},
          {8, "   window to the right of the vertical divider)."},
          {10, "<Alt>R   repeats the last instruction"},
          {12, "<F6>     switches from TERMINAL to FILE directly"},
          {13, "<Esc>    (or <Alt>Q) to leave Terminal mode."}}},
    };
}

// The characters the window's box should show: the double frame, a blank interior and
// the text lines.
std::vector<std::string> expectedBox(const Window& w) {
    const auto inner = static_cast<std::size_t>(w.columns - 2);
    std::vector<std::string> rows;
    rows.push_back("\xC9" + std::string(inner, '\xCD') + "\xBB");
    for (int r = 1; r < w.rows - 1; ++r) rows.push_back("\xBA" + std::string(inner, ' ') + "\xBA");
    rows.push_back("\xC8" + std::string(inner, '\xCD') + "\xBC");
    // Screen positions become indexes into the box: row 8 under top 6 is rows[2], and column 9
    // from left 5 is index 4. Replacing as many characters as the text has keeps the row's width,
    // provided the text ends before the right frame.
    for (const Line& line : w.lines)
        rows[line.row - w.top].replace(w.textColumn - w.left, line.text.size(), line.text);
    return rows;
}

class HelpTest : public ::testing::Test {
protected:
    HelpTest() {
        support::useDistinctColors(system);
        system.port.comNumber = 2;
        // With the bar in column 51 a reply starts in column 53, which the reply tests rely on.
        system.divider.column = 51;
        system.errors.armed = true;
        app::bindHotKeys(system);
        serial::openPort(system, OpenString);
        // The handler is set before the event is turned on, so an incoming reply finds it in
        // place.
        system.events.receive[1].handler = serial::displayReceived;
        core::setEventState(system.events.receive[1], core::EventState::On);
    }

    // The page filled with a pattern on all 25 rows, its cursor at (9, 33).
    void preparePage(int page) {
        // This blanks the pages and places the cursor, so it comes before the pattern; the
        // snapshot comes last, when the page is complete.
        support::preparePages(system, page, 9, 33);
        // onHelpKey chooses its window by this number.
        system.currentPage = page;
        support::fillWithPattern(system, page);
        before = support::pageCells(system, page);
    }

    void expectWindowShown(const Window& w) const {
        // Meant for a script callback: the window is on the screen just while its show function
        // waits for a key.
        const std::vector<std::string> box = expectedBox(w);
        for (int r = 0; r < w.rows; ++r) {
            for (int c = 0; c < w.columns; ++c) {
                const screen::ScreenCell& cell = system.console.cell(w.top + r, w.left + c);
                // A plain char may be signed, and a frame code such as 0xC9 would then compare as
                // a negative number.
                ASSERT_EQ(cell.character, static_cast<std::uint8_t>(box[r][c]))
                    << "row " << w.top + r << ", column " << w.left + c;
                ASSERT_EQ(cell.foreground, color(screen::WindowText));
                ASSERT_EQ(cell.background, color(screen::WindowBackground));
            }
        }
        EXPECT_EQ(support::rowText(system.console, w.page, 1), w.plainBar);
        // The plain bar, not the highlighted one with the same characters.
        for (int c = 1; c <= screen::Columns; ++c) {
            const auto role =
                c < w.plainBarHiliteFrom ? screen::CommandLineText : screen::CommandLineHilite;
            ASSERT_EQ(system.console.cell(1, c).foreground, color(role)) << "bar column " << c;
        }
        EXPECT_EQ(support::trimmedRow(system.console, w.page, 25), " press any key to quit help");
    }

    // Every cell as before, the cursor back, printing in the work area in work colours,
    // the receive event on.
    void expectPageRestored(int page) const {
        // The pattern covers the title bar and the prompt line too, so a bar or prompt left behind
        // shows up here.
        EXPECT_EQ(support::pageCells(system, page), before);
        EXPECT_EQ(system.console.cursorRow(), 9);
        EXPECT_EQ(system.console.cursorColumn(), 33);
        EXPECT_EQ(system.console.scrollTop(), screen::workTop);
        EXPECT_EQ(system.console.scrollBottom(), screen::workBottom);
        EXPECT_EQ(system.console.foreground(), color(screen::Foreground));
        EXPECT_EQ(system.console.background(), color(screen::Background));
        EXPECT_EQ(system.events.receive[1].state, core::EventState::On);
    }

    int color(screen::ColorRole role) const { return screen::colorOf(system, role); }

    support::FakePlatform platform;
    System system{platform};
    screen::PageCells before{};
};

TEST_F(HelpTest, EachWindowShowsItsTextAndPutsItsPageBackHoweverItIsClosed) {
    struct Closer {
        std::string name;
        std::string key;
        bool switches;  // F6 requests a switch on the file and terminal pages only
    };
    const std::vector<Closer> closers = {{"Esc", "\x1b", false},
                                         {"Enter", "\r", false},
                                         {"menu letter", "t", false},
                                         {"F6", std::string(core::KeyF6), true}};
    for (const Window& w : windows()) {
        for (const Closer& closer : closers) {
            // On the menu page F6 requests no switch, so the table's expectation would not hold
            // there.
            if (closer.switches && w.page == screen::MenuPage) continue;
            SCOPED_TRACE(w.name + " closed by " + closer.name);
            // A close by F6 leaves the request set; the next window would then close without
            // waiting, and the checks in its script would not run.
            system.keyboard.switchRequested = false;
            preparePage(w.page);
            platform.then([&] { expectWindowShown(w); }).press(closer.key);

            w.show(system);

            expectPageRestored(w.page);
            EXPECT_EQ(system.keyboard.switchRequested, closer.switches);
            EXPECT_TRUE(platform.scriptDone());
            EXPECT_TRUE(system.keyboard.waiting.empty()) << "the key is not seen afterwards";
        }
    }
}

TEST_F(HelpTest, AWindowOpenedWhileASwitchIsRequestedClosesWithoutWaiting) {
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.name);
        preparePage(w.page);
        system.keyboard.switchRequested = true;
        // The counter runs on over the passes, so it is compared with its value just before the
        // call.
        const int waits = platform.waits;
        w.show(system);  // an empty script: a wait would end the test
        EXPECT_EQ(platform.waits, waits);
        expectPageRestored(w.page);
    }
}

// F1's handler opens the window of the current page, with F1 off while it is up, and
// before the menu's first pass none.
TEST_F(HelpTest, TheHelpKeyOpensTheWindowOfTheCurrentPage) {
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.name);
        preparePage(w.page);
        platform
            .then([&] {
                expectWindowShown(w);
                EXPECT_EQ(system.events.helpKey.state, core::EventState::Off);
            })
            .press("x");
        screen::onHelpKey(system);
        expectPageRestored(w.page);
        EXPECT_TRUE(platform.scriptDone());
        EXPECT_EQ(system.events.helpKey.state, core::EventState::On);
    }
    preparePage(screen::MenuPage);
    // With no current page the handler must return without a window; no key is queued that could
    // close one.
    system.currentPage = 0;
    const int waits = platform.waits;
    screen::onHelpKey(system);
    EXPECT_EQ(platform.waits, waits) << "no window waits for a key";
    EXPECT_EQ(support::pageCells(system, screen::MenuPage), before);
    EXPECT_EQ(system.events.helpKey.state, core::EventState::On);
}

TEST_F(HelpTest, AGeneralHelpOpenedByF1OverTheOneOfTheMenuLetterKeepsItsOwnPage) {
    // A copy, because windows() returns a temporary vector and a reference into it would dangle.
    const Window general = windows().front();
    preparePage(screen::MenuPage);
    // The call below opens the outer window, and the first F1 opens the inner one over it. Once
    // the second F1 has closed that, the outer window must stand complete, and x then brings back
    // the pattern. This needs a saved page for each window: with a shared one the inner window
    // would overwrite the saved pattern with a picture of the outer window.
    platform.press(core::KeyF1)
        .press(core::KeyF1)  // F1 is off while its own window is up: it only closes it
        .then([&] { expectWindowShown(general); })
        .press("x");

    screen::showGeneralHelp(system);

    expectPageRestored(screen::MenuPage);
    EXPECT_TRUE(platform.scriptDone());
    EXPECT_EQ(system.events.helpKey.state, core::EventState::On);
}

TEST_F(HelpTest, AReplyThatArrivesWhileAWindowIsUpIsShownOnceThePageIsBack) {
    const Window terminal = windows().back();
    preparePage(screen::TerminalPage);
    platform.then([&] { platform.controller.say("OK\r\n"); }).press("x");

    screen::showTerminalHelp(system);

    const screen::PageCells after = support::pageCells(system, screen::TerminalPage);
    for (int index = 0; index < screen::Rows * screen::Columns; ++index) {
        // Index 692 gives row 692 / 80 + 1 = 9 and column 692 % 80 + 1 = 53, the first of the two
        // cells the reply may change.
        const int row = index / 80 + 1;
        const int column = index % 80 + 1;
        if (row == 9 && (column == 53 || column == 54)) continue;
        ASSERT_EQ(after[index], before[index]) << "row " << row << ", column " << column;
    }
    EXPECT_EQ(support::rowText(system.console, screen::TerminalPage, 9).substr(52, 2), "OK");
    EXPECT_EQ(system.console.cursorRow(), 9);
    EXPECT_EQ(system.console.cursorColumn(), 33);
}

// The inner window's prompt close turns the receive event on while the outer window
// still waits: the reply must wait for the outer window too.
TEST_F(HelpTest, AReplyDuringNestedWindowsIsShownAfterTheOuterOneCloses) {
    preparePage(screen::MenuPage);
    // Asked twice: while the outer window still waits the answer must be no, after it has closed
    // yes.
    auto replyShown = [&] {
        return support::rowText(system.console, screen::MenuPage, 9).substr(52, 2) == "OK";
    };
    // F1 opens the inner window, the reply arrives, and x closes the inner one. The next callback
    // therefore runs with just the outer window up, and y closes that.
    platform.press(core::KeyF1)
        .then([&] { platform.controller.say("OK\r\n"); })
        .press("x")
        .then([&] { EXPECT_FALSE(replyShown()) << "written over the outer window"; })
        .press("y");

    screen::showGeneralHelp(system);

    EXPECT_TRUE(replyShown());
    // Nothing may stay behind in the buffer once the held reply has been shown.
    EXPECT_TRUE(system.channel.received.empty());
    EXPECT_TRUE(platform.scriptDone());
}

TEST_F(HelpTest, DrawBoxLeavesTheCursorAndTheWindowColours) {
    support::preparePages(system, screen::MenuPage, 9, 33);
    // The arguments are top, left, rows and columns: 13 rows from 11 end at row 23, and 33 columns
    // from 4 end at column 36. Column 37 and row 24 must therefore stay blank.
    screen::drawBox(system, 11, 4, 13, 33);
    EXPECT_EQ(system.console.cell(11, 4).character, 0xC9);
    EXPECT_EQ(system.console.cell(11, 36).character, 0xBB);
    EXPECT_EQ(system.console.cell(23, 4).character, 0xC8);
    EXPECT_EQ(system.console.cell(23, 36).character, 0xBC);
    EXPECT_EQ(system.console.cell(12, 37).character, ' ');
    EXPECT_EQ(system.console.cell(24, 4).character, ' ');
    EXPECT_EQ(system.console.cursorRow(), 9);
    EXPECT_EQ(system.console.cursorColumn(), 33);
    // The window colours stay in force although the cursor goes back, so a caller that wants the
    // work colours has to set them.
    EXPECT_EQ(system.console.foreground(), color(screen::WindowText));
    EXPECT_EQ(system.console.background(), color(screen::WindowBackground));
}

}  // namespace
