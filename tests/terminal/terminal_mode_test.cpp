// Terminal mode: the bytes each typed instruction puts on the wire, the echo on the page,
// Alt-R, the backspace step of every entry, and the cursor kept from visit to visit.
#include "terminal/terminal_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core.h"
#include "core/keys.h"
#include "core/system.h"
#include "screen/divider.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "terminal/backspace_entry.h"
#include "tests/support/fake_platform.h"
#include "tests/support/mode_session.h"

namespace {

using screen::CursorPosition;
using screen::TerminalPage;

const std::string Repeat(core::KeyRepeat);
const std::string Quit(core::KeyEscape);
const std::string Backspace(core::KeyBackspace);

// An extended key is pressed as one key; any other text is typed key by key.
void script(support::FakePlatform& platform, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        if (core::isExtended(key)) {
            platform.press(key);
        } else {
            platform.type(key);
        }
    }
}

// The left pane of a row of the terminal page, trailing blanks removed.
std::string leftPane(const System& system, int row) {
    std::string text = support::rowText(system.console, TerminalPage, row);
    text.resize(static_cast<std::size_t>(system.divider.column - 1));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

CursorPosition cursorOf(const System& system) {
    return {screen::cursorRow(system), screen::cursorColumn(system)};
}

void expectCursor(const System& system, int row, int column, const std::string& label) {
    EXPECT_EQ(cursorOf(system).row, row) << label;
    EXPECT_EQ(cursorOf(system).column, column) << label;
}

class TerminalModeTest : public ::testing::Test {
protected:
    // Runs one visit; true when terminal mode returned before the script was used up.
    bool visit() { return session.run(terminal::terminalMode); }
    std::string left(int row) const { return leftPane(system, row); }
    const std::string& wire() const { return session.platform.controller.wire; }

    support::ModeSession session;
    System& system = session.system;
    support::FakePlatform& platform = session.platform;
};

struct WireCase {
    const char* label;
    std::vector<std::string> keys;  // Esc follows
    std::string wire;
};

TEST(TerminalModeWire, TypedKeysPutTheirBytesOnTheWire) {
    const std::vector<WireCase> cases = {
        {"move 10 and Enter", {"move 10\r"}, "\x4d\x4f\x56\x45\x20\x31\x30\x0d"},
        {"Enter alone", {"\r"}, "\r"},
        {"an arrow key inside an instruction",
         {"a", std::string(core::KeyUp), "b\r"},
         "A" + std::string(core::KeyUp) + "B\r"},
        {"Tab and Ctrl-Enter go as typed", {"a\tb\n\r"}, "A\tB\n\r"},
        {"Alt-R before anything was sent", {Repeat, "x\r"}, "X\r"},
        {"Alt-R twice after a send", {"go\r", Repeat, Repeat}, "GO\rGO\rGO\r"},
        {"Alt-R in the middle of typing", {"go\r", "st", Repeat}, "GO\rGO\r"},
        {"Alt-R repeats the instruction sent last",
         {"go\r", "st", Repeat, "x\r", Repeat},
         "GO\rGO\rX\rX\r"},
        {"Backspace drops the last character", {"ab", Backspace, "c\r"}, "AC\r"},
        {"the first key after a send is taken unchecked", {"a\r", Backspace, "\r"}, "A\r\b\r"},
        {"Esc drops a partly typed instruction", {"a\r", "bc"}, "A\r"},
    };
    for (const WireCase& c : cases) {
        support::ModeSession session;
        script(session.platform, c.keys);
        session.platform.press(Quit);
        EXPECT_TRUE(session.run(terminal::terminalMode)) << c.label;
        EXPECT_EQ(session.platform.controller.wire, c.wire) << c.label;
    }
}

TEST_F(TerminalModeTest, EntryShowsThePageBarAndDividerWithTheCursorAtTheTop) {
    platform.then([&] {
        EXPECT_EQ(system.currentPage, TerminalPage);
        EXPECT_EQ(system.console.shownPage(), TerminalPage);
        EXPECT_EQ(session.row(TerminalPage, 1).substr(0, 19), "    <Alt>Repeat    ");
        for (int row = screen::workTop; row <= screen::workBottom; ++row)
            EXPECT_EQ(system.console.cell(TerminalPage, row, 51).character, screen::ShadeGlyph);
        EXPECT_EQ(session.row(TerminalPage, 25), "");
        expectCursor(system, 2, 1, "first visit");
        EXPECT_TRUE(system.console.cursorVisible());
    });
    EXPECT_FALSE(visit());
}

TEST_F(TerminalModeTest, EchoesEveryKeyAndEachRepeatOnARowOfItsOwn) {
    platform.type("move 10\r").then([&] {
        EXPECT_EQ(left(2), "MOVE 10");
        expectCursor(system, 3, 1, "after Enter");
    });
    platform.type("st").press(Repeat).then([&] {
        EXPECT_EQ(left(3), "ST") << "the partial text stays";
        EXPECT_EQ(left(4), "MOVE 10") << "the repeat is echoed on the next row";
        expectCursor(system, 5, 1, "after the repeat in the middle of typing");
    });
    platform.press(Repeat).then([&] {
        EXPECT_EQ(left(5), "MOVE 10");
        expectCursor(system, 6, 1, "after a second repeat");
    });
    platform.type("a").press(core::KeyUp).then([&] {
        EXPECT_EQ(system.console.cell(TerminalPage, 6, 2).character, 0);
        EXPECT_EQ(system.console.cell(TerminalPage, 6, 3).character, 'H');
    });
    EXPECT_FALSE(visit());
    EXPECT_EQ(wire(), "MOVE 10\rMOVE 10\rMOVE 10\r");
}

TEST_F(TerminalModeTest, RepeatBeforeAnySendMovesToTheNextRowAndWaits) {
    int waitsBefore = 0;
    platform.press(Repeat).then([&] {
        expectCursor(system, 3, 1, "the repeat's empty line");
        EXPECT_EQ(left(2), "");
        EXPECT_EQ(wire(), "");
        waitsBefore = platform.waits;
    });
    EXPECT_FALSE(visit());
    EXPECT_GT(platform.waits, waitsBefore) << "waits for the next key";
}

TEST_F(TerminalModeTest, SendAtTheBottomRowRepairsTheDividerOfTheScrolledRow) {
    system.terminal.terminalCursor = {screen::workBottom, 1};
    platform.type("a\r").then([&] {
        EXPECT_EQ(left(23), "A");
        EXPECT_EQ(system.console.cell(TerminalPage, 24, 51).character, screen::ShadeGlyph);
        expectCursor(system, 24, 1, "the work area scrolled");
    });
    EXPECT_FALSE(visit());
}

TEST_F(TerminalModeTest, RepliesAppearRightOfTheDividerWhileTheOperatorWaits) {
    platform.controller.reply = [](const std::string&) { return std::string("OK\r\n"); };
    platform.type("x\r").then([&] {
        bool shown = false;
        for (int row = screen::workTop; row <= screen::workBottom; ++row) {
            const std::size_t at = support::rowText(system.console, TerminalPage, row).find("OK");
            if (at != std::string::npos && at >= 52) shown = true;  // column 53 or right
        }
        EXPECT_TRUE(shown);
        expectCursor(system, 3, 1, "the operator's cursor is kept");
    });
    EXPECT_FALSE(visit());
}

// A flood of replies that are slow to show (each line feed scrolls the work area): the
// display takes what has come at each handling point, and the keys typed meanwhile are
// read between its batches, so the instruction goes out while the flood goes on.
TEST_F(TerminalModeTest, AnInstructionTypedDuringAFloodGoesOutBetweenTheBatches) {
    constexpr int FloodBatches = 1000;
    platform.controller.flood = std::string(4096, '\n');
    platform.controller.floodReceives = FloodBatches;
    int batchesBeforeStop = -1;
    platform.controller.reply = [&](const std::string& instruction) {
        if (instruction == "STOP")
            batchesBeforeStop = FloodBatches - platform.controller.floodReceives;
        return std::string();
    };
    for (char key : std::string("stop\r")) platform.pressNow(std::string(1, key));
    platform.pressNow(Quit);
    EXPECT_TRUE(visit());
    EXPECT_EQ(wire(), "STOP\r");
    // One batch before each of the five keys.
    EXPECT_GT(batchesBeforeStop, 0) << "replies were shown meanwhile";
    EXPECT_LE(batchesBeforeStop, 5) << "the keys waited for the flood";
}

TEST_F(TerminalModeTest, SwitchKeyLeavesWithThePartlyTypedInstructionDropped) {
    platform.type("bc").press(core::KeyF6);
    EXPECT_TRUE(visit());
    EXPECT_EQ(wire(), "");
    EXPECT_TRUE(system.keyboard.switchRequested);
}

TEST_F(TerminalModeTest, CursorIsKeptFromVisitToVisitButNotTheLastInstruction) {
    platform.type("go\r").type("ab").press(Quit);
    ASSERT_TRUE(visit());
    EXPECT_EQ(system.terminal.terminalCursor.row, 3);
    EXPECT_EQ(system.terminal.terminalCursor.column, 3);

    platform.press(Repeat).type("c\r").press(Quit);
    ASSERT_TRUE(visit());
    EXPECT_EQ(left(3), "AB") << "the dropped text stays on the page";
    EXPECT_EQ(left(4), "C") << "typing resumed after the repeat's empty line";
    EXPECT_EQ(wire(), "GO\rC\r") << "the repeat on a new visit sends nothing";
}

struct PendingWrapCase {
    const char* label;
    std::vector<std::string> between;  // keys after the 80th character
    bool leaveAndComeBack;             // the keys end this visit; "y" is typed on the next
};

// A character typed into column 80 of the bottom row leaves the row to end with the next
// key; a help window or a visit elsewhere in between keeps it so: "y" starts a new row.
TEST(TerminalModePendingWrap, TheNextKeyStillStartsANewRow) {
    const std::vector<PendingWrapCase> cases = {
        {"nothing in between", {}, false},
        {"the help window", {std::string(core::KeyF1), "q"}, false},
        {"leaving and coming back", {Quit}, true},
    };
    for (const PendingWrapCase& c : cases) {
        support::ModeSession session;
        System& system = session.system;
        system.terminal.terminalCursor = {screen::workBottom, 1};
        session.platform.type(std::string(80, 'x'));
        script(session.platform, c.between);
        if (c.leaveAndComeBack) {
            ASSERT_TRUE(session.run(terminal::terminalMode)) << c.label;
        }
        session.platform.type("y");
        EXPECT_FALSE(session.run(terminal::terminalMode)) << c.label;
        EXPECT_EQ(leftPane(system, 23), std::string(50, 'X')) << c.label;
        EXPECT_EQ(leftPane(system, 24), "Y") << c.label;
        expectCursor(system, 24, 2, c.label);
    }
}

// A restart clears the page: typing starts again at the top, and so do the replies, beside
// the operator's row rather than below the place the last reply before it had reached.
TEST_F(TerminalModeTest, AfterARestartRepliesStartAgainBesideTheOperatorsRow) {
    platform.controller.reply = [](const std::string&) { return std::string("OK\r\n"); };
    for (int line = 0; line < 20; ++line) platform.type("x\r");
    platform.press(Quit);
    ASSERT_TRUE(visit());
    ASSERT_GE(system.receive.receiveCursor[TerminalPage - 1].row, 20);

    app::initialiseSystem(system);  // as a restart does: the pages are cleared
    session.openChannel();
    platform.type("go\r").then([&] {
        EXPECT_EQ(left(2), "GO");
        const std::string pane = session.row(TerminalPage, 3).substr(52);
        EXPECT_EQ(pane, "OK") << "the reply beside the operator's row";
    });
    EXPECT_FALSE(visit());
}

TEST_F(TerminalModeTest, BackspaceAfterColumn80BlanksTheFirstColumnAndEmptiesTheEntry) {
    platform.type(std::string(80, 'x')).press(Backspace).type("y\r").press(Quit);
    ASSERT_TRUE(visit());
    EXPECT_EQ(wire(), "Y\r");
    EXPECT_EQ(support::rowText(system.console, TerminalPage, 2), "Y" + std::string(79, 'X'));
}

struct BackspaceCase {
    const char* label;
    int startColumn;
    std::string text;
    int minColumn;
    int column;        // where the cursor ends, the cell blanked
    std::string left;  // the text afterwards
};

TEST_F(TerminalModeTest, BackspaceStepsLeftBlanksTheCellAndShortensTheText) {
    const std::vector<BackspaceCase> cases = {
        {"drops the last character", 5, "ABCD", 1, 4, "ABC"},
        {"at minColumn the text empties", 1, "AB", 1, 1, ""},
        {"reaching minColumn empties the text", 2, "AB", 1, 1, ""},
        {"an empty text further right", 6, "", 1, 5, ""},
        {"never left of minColumn", 37, "", 37, 37, ""},
        {"right of minColumn", 39, "12", 37, 38, "1"},
    };
    system.currentPage = TerminalPage;
    screen::selectPage(system, TerminalPage);
    screen::setScrollRegion(system, screen::workTop, screen::workBottom);
    for (const BackspaceCase& c : cases) {
        screen::moveCursor(system, 5, 1);
        screen::writeText(system, std::string(79, '#'));
        screen::moveCursor(system, 5, c.startColumn);
        std::string text = c.text;
        core::Key key(core::KeyBackspace);
        terminal::backspaceEntry(system, text, key, c.minColumn);
        EXPECT_EQ(text, c.left) << c.label;
        EXPECT_TRUE(key.empty()) << c.label;
        expectCursor(system, 5, c.column, c.label);
        EXPECT_EQ(system.console.cell(TerminalPage, 5, c.column).character, ' ') << c.label;
        if (c.column > 1) {
            EXPECT_EQ(system.console.cell(TerminalPage, 5, c.column - 1).character, '#') << c.label;
        }
        EXPECT_EQ(system.console.cell(TerminalPage, 5, c.column + 1).character, '#') << c.label;
    }
}

}  // namespace
