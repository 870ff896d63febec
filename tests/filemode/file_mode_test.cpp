// File mode: the numbered display of the lines, Enter and Space, the continuous and the
// counted runs, the failure paths with no file or at its end, the name on the prompt
// line, and the state kept from visit to visit but not across a restart.
#include "filemode/file_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/core.h"
#include "core/keys.h"
#include "core/system.h"
#include "screen/divider.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "settings/settings_file.h"
#include "tests/filemode/file_mode_session.h"
#include "tests/support/scripted_reading.h"

namespace {

using filetest::numberedLines;
using screen::FilePage;
using screen::ShadeGlyph;

const std::string Quit(core::KeyEscape);
const std::string Backspace(core::KeyBackspace);
const std::string ContinueText = ".. press any key to continue";

class FileModeTest : public ::testing::Test, public filetest::FileModeSession {
protected:
    // A file of `count` lines, opened with "O"; line 1 is then shown on row 4.
    void openLines(int count) {
        directory.write("T.TXT", numberedLines(count));
        typeOpen("T.TXT");
    }

    // Presses a key when the controller receives the instruction, noting the prompt line
    // and the bar's first key letter as they stand during the run.
    void pressWhenSent(const std::string& instruction, const std::string& key) {
        // The hook runs later, inside visit(), so it holds its own copies of the two strings. The
        // instruction comes to it without the CR that wire() shows, and the empty result means
        // that the controller answers nothing.
        platform.controller.reply = [this, instruction, key](const std::string& received) {
            if (received == instruction) {
                promptDuringRun = support::rowText(system.console, FilePage, 25);
                barKeyColorDuringRun = system.console.cell(FilePage, 1, 5).foreground;
                platform.pressNow(key);
            }
            return std::string();
        };
    }

    void expectRunPromptWasShown() const {
        const std::string interrupt = " press any key to interrupt operation";
        EXPECT_EQ(promptDuringRun, interrupt + std::string(80 - interrupt.size(), ' '));
        EXPECT_EQ(barKeyColorDuringRun, screen::colorOf(system, screen::CommandLineText))
            << "the plain bar";
    }

    std::string promptDuringRun;
    // No colour has this number. If the instruction is never sent, it and the empty
    // promptDuringRun stay as they are and expectRunPromptWasShown() fails.
    int barKeyColorDuringRun = -1;
};

TEST_F(FileModeTest, FirstVisitStartsAtTheTopWithAnEmptyName) {
    platform.then([&] {
        EXPECT_EQ(system.currentPage, FilePage);
        EXPECT_EQ(system.console.shownPage(), FilePage);
        EXPECT_EQ(row(1).substr(0, 22), "    Open    Go   <0-9>");
        EXPECT_EQ(row(25), "");
        EXPECT_EQ(system.console.cell(FilePage, 25, 1).background, 7) << "prompt colours";
        EXPECT_EQ(character(2, 51), ShadeGlyph);
        EXPECT_EQ(cursorRow(), 2);
        EXPECT_EQ(cursorColumn(), 1);
    });
    EXPECT_FALSE(visit());
}

TEST_F(FileModeTest, LinesAreNumberedFromOneAndSpaceSkipsThem) {
    openLines(12);
    platform.then([&] {
        EXPECT_EQ(std::string(80, '-').replace(50, 1, 1, static_cast<char>(ShadeGlyph)),
                  support::rowText(system.console, FilePage, 2));
        EXPECT_EQ(left(3), "");
        EXPECT_EQ(left(4), " 1  L1");
        EXPECT_EQ(character(4, 5), 'L') << "a one-digit number puts the text in column 5";
        EXPECT_EQ(row(25), " T.TXT");
    });
    for (int skip = 0; skip < 11; ++skip) platform.type(" ");
    platform.then([&] {
        EXPECT_EQ(left(13), " 10  L10");
        EXPECT_EQ(left(15), " 12  L12");
        EXPECT_EQ(character(15, 51), ShadeGlyph);
        EXPECT_EQ(system.file.lineNumber, 13);
    });
    platform.type(" ").then(
        [&] { EXPECT_EQ(row(25), " Open file -> T.TXT") << "Space at the end opens the dialog"; });
    EXPECT_FALSE(visit());
    EXPECT_EQ(wire(), "") << "skipped lines are not sent";
}

// Enter sends the line on the screen, then shows the next one. After L2 there is none to show, and
// the dialog opens with the old name and no message first.
TEST_F(FileModeTest, EnterSendsTheShownLineAndOpensTheDialogAtTheEnd) {
    openLines(2);
    platform.type("\r").then([&] {
        EXPECT_EQ(wire(), "L1\r");
        EXPECT_EQ(left(5), " 2  L2");
    });
    platform.type("\r").then([&] {
        EXPECT_EQ(wire(), "L1\rL2\r");
        EXPECT_EQ(row(25), " Open file -> T.TXT");
    });
    EXPECT_FALSE(visit());
}

// With no file the current line is empty, so just its CR goes out; the missing file is reported
// after that.
TEST_F(FileModeTest, EnterBeforeAnyFileSendsALineEndThenReportsAndOpensTheDialog) {
    platform.type("\r").then([&] {
        EXPECT_EQ(wire(), "\r");
        EXPECT_EQ(row(25), "file not open" + ContinueText);
    });
    platform.type(" ").then([&] { EXPECT_EQ(row(25), " Open file ->"); });
    EXPECT_FALSE(visit());
}

TEST_F(FileModeTest, OtherKeysBeepAndEscLeaves) {
    const std::uint64_t bells = system.console.bellCount();
    platform.type("x").press(core::KeyDown).press(Quit);
    EXPECT_TRUE(visit());
    EXPECT_EQ(system.console.bellCount(), bells + 2);
}

struct SplitCase {
    int dividerColumn;
    int length;  // of the first line
    int rows;    // it takes
};

TEST(FileModeSplit, LongLinesGoOnUnderTheirFirstCharacter) {
    const std::vector<SplitCase> cases = {
        {51, 44, 1}, {51, 45, 2}, {20, 13, 1}, {20, 14, 2}, {7, 2, 2}, {3, 1, 1}, {3, 3, 2},
    };
    for (const SplitCase& c : cases) {
        const std::string label =
            "divider " + std::to_string(c.dividerColumn) + ", length " + std::to_string(c.length);
        filetest::FileModeSession session;
        session.system.divider.column = static_cast<std::int16_t>(c.dividerColumn);
        std::string line;
        for (int i = 0; i < c.length; ++i) line.push_back(static_cast<char>('A' + i % 26));
        session.directory.write("T.TXT", line + "\rNEXT\r");
        session.typeOpen("T.TXT");
        session.platform.type(" ");
        EXPECT_FALSE(session.visit()) << label;
        // The split width is the divider column less 7, and at least 1.
        const int width = std::max(c.dividerColumn - 7, 1);
        EXPECT_EQ(session.character(4, 5), 'A') << label;
        const int lastRow = c.rows == 1 ? 4 : 5;
        const int lastColumn = c.rows == 1 ? 4 + c.length : 4 + c.length - width;
        EXPECT_EQ(session.character(lastRow, lastColumn), line.back()) << label;
        if (c.rows == 2) {
            EXPECT_EQ(session.character(5, 5), line[static_cast<std::size_t>(width)]) << label;
        }
        EXPECT_EQ(session.character(lastRow, c.dividerColumn), ShadeGlyph) << label;
        EXPECT_EQ(session.character(4 + c.rows, 2), '2') << label << ": the next number";
        EXPECT_EQ(session.character(4 + c.rows, 5), 'N') << label;
    }
}

TEST_F(FileModeTest, NumbersGoOnPast32767) {
    openLines(3);
    platform.then([&] { system.file.lineNumber = 32767; });
    platform.type("  ");
    EXPECT_FALSE(visit());
    EXPECT_EQ(left(5), " 32767  L2");
    EXPECT_EQ(left(6), " 32768  L3");
}

// A continuous run sends the shown line when there is a next one to take its place. L3 has no
// successor, so it stays on the screen unsent until Enter is pressed.
TEST_F(FileModeTest, GoSendsEveryShownLineAndStopsAtTheEndWithTheLastOneUnsent) {
    openLines(3);
    platform.type("g").then([&] {
        EXPECT_EQ(wire(), "L1\rL2\r");
        EXPECT_EQ(left(24), " 3  L3");
        EXPECT_EQ(left(23), " 2  L2") << "run lines come in on the bottom row";
        // L2 and L3 each scrolled the page by one row, so L1 has moved from row 4 to row 2.
        EXPECT_EQ(left(2), " 1  L1");
        EXPECT_EQ(row(25), " T.TXT") << "the name comes back";
        EXPECT_EQ(cursorRow(), 25);
        EXPECT_EQ(cursorColumn(), 1);
        EXPECT_EQ(system.console.cell(FilePage, 1, 5).foreground, 4) << "the highlighted bar";
    });
    platform.type("\r").then([&] { EXPECT_EQ(wire(), "L1\rL2\rL3\r") << "Enter sends it"; });
    EXPECT_FALSE(visit());
}

// A file from a Linux editor: each LF ends a line, and each line goes out with its CR.
TEST_F(FileModeTest, GoSendsTheLinesOfALinuxTextFileOneByOne) {
    directory.write("LINUX.TXT", "speed 5\nmove 10\nwait 500\n");
    typeOpen("LINUX.TXT");
    platform.type("g").then([&] {
        EXPECT_EQ(wire(), "speed 5\rmove 10\r");
        EXPECT_EQ(left(2), " 1  speed 5");
        EXPECT_EQ(left(23), " 2  move 10");
        EXPECT_EQ(left(24), " 3  wait 500");
    });
    platform.type("\r").then([&] { EXPECT_EQ(wire(), "speed 5\rmove 10\rwait 500\r"); });
    EXPECT_FALSE(visit());
}

TEST_F(FileModeTest, GoOnTheLastLineSendsNothingAndTheCursorStaysOnThePromptLine) {
    openLines(1);
    platform.type("G").then([&] {
        EXPECT_EQ(wire(), "");
        EXPECT_EQ(cursorRow(), 25);
    });
    platform.press(Quit);
    ASSERT_TRUE(visit());
    // Leaving stores the cursor of the page, and the second visit below starts from the stored
    // place, not from row 2.
    EXPECT_EQ(system.file.fileCursor.row, 25);
    EXPECT_EQ(system.file.fileCursor.column, 1);
    platform.then([&] {
        EXPECT_EQ(cursorRow(), 25) << "the next visit comes back to the prompt line";
        EXPECT_EQ(cursorColumn(), 1);
    });
    EXPECT_FALSE(visit());
}

TEST_F(FileModeTest, AKeyStopsGoWithTheShownLineUnsent) {
    openLines(5);
    pressWhenSent("L1", "x");
    // As a command x would ring the bell, as in OtherKeysBeepAndEscLeaves; during the run it is
    // used up by stopping it.
    const std::uint64_t bells = system.console.bellCount();
    platform.type("G").then([&] {
        EXPECT_EQ(wire(), "L1\r");
        EXPECT_EQ(left(24), " 2  L2");
        EXPECT_EQ(system.console.bellCount(), bells) << "the key only stops the run";
    });
    platform.type("\r");
    EXPECT_FALSE(visit());
    EXPECT_EQ(wire(), "L1\rL2\r");
    expectRunPromptWasShown();
}

TEST_F(FileModeTest, GoWithNoFileOpenAsksForOneAndRunsOn) {
    directory.write("T.TXT", numberedLines(3));
    platform.type("G").then([&] { EXPECT_EQ(row(25), "file not open" + ContinueText); });
    platform.type(" ").then([&] { EXPECT_EQ(row(25), " Open file ->"); });
    // The run that G began goes on with the new file without a second G, and stops as usual with
    // the last line unsent.
    platform.type("T.TXT\r").then([&] {
        EXPECT_EQ(wire(), "L1\rL2\r") << "the pass without a file sent nothing";
        EXPECT_EQ(left(24), " 3  L3");
    });
    EXPECT_FALSE(visit());
}

// The first digit is the command that opens the count entry, so it is held apart from the keys
// typed into the entry. The number sent may exceed the ten lines of the file; the expected wire is
// cut at 10.
struct CountCase {
    const char* label;
    std::vector<std::string> keys;  // after the first digit
    char firstDigit;
    int sent;  // lines of a 10-line file
};

TEST(FileModeCount, TheTypedCountSendsThatManyLines) {
    // Esc ends the entry like Enter, and the count still runs. 1, 2 and three backspaces leave
    // nothing, the third having no effect, so the last 2 counts alone. The refused x leaves 12.
    // 65537 cut to 16 bits would be 1, and the long row of nines does not fit in 64 bits; both
    // must count as more than the file holds.
    const std::vector<CountCase> cases = {
        {"5 then Enter", {"\r"}, '5', 5},
        {"5 then Esc", {Quit}, '5', 5},
        {"0", {"\r"}, '0', 0},
        {"backspace to no digits", {Backspace, "\r"}, '3', 0},
        {"digits after backspaces", {"2", Backspace, Backspace, Backspace, "2\r"}, '1', 2},
        {"other keys are refused", {"x", "2\r"}, '1', 12},
        {"more than 32,767", {"5537\r"}, '6', 10},
        {"more digits than any number holds", {"99999999999999999999\r"}, '9', 10},
    };
    for (const CountCase& c : cases) {
        filetest::FileModeSession session;
        session.directory.write("T.TXT", numberedLines(10));
        session.typeOpen("T.TXT");
        session.platform.type(std::string(1, c.firstDigit));
        for (const std::string& key : c.keys) session.platform.type(key);
        session.visit();
        std::string expected;
        for (int line = 1; line <= std::min(c.sent, 10); ++line)
            expected += "L" + std::to_string(line) + "\r";
        EXPECT_EQ(session.wire(), expected) << c.label;
    }
}

TEST_F(FileModeTest, CountedRunLeavesAnEmptyRowAfterEachLine) {
    openLines(10);
    platform.type("5\r").then([&] {
        EXPECT_EQ(left(24), "");
        EXPECT_EQ(character(24, 51), ShadeGlyph);
        // A line of the run takes two rows, itself and an empty one, so L5 is two rows above L6,
        // and L2, four lines back, is on row 15: 23 - 4 x 2.
        EXPECT_EQ(left(23), " 6  L6");
        EXPECT_EQ(left(22), "");
        EXPECT_EQ(left(21), " 5  L5");
        EXPECT_EQ(left(15), " 2  L2");
        EXPECT_EQ(row(25), " T.TXT");
        EXPECT_EQ(cursorRow(), 25);
        EXPECT_EQ(cursorColumn(), 1);
    });
    EXPECT_FALSE(visit());
}

TEST_F(FileModeTest, BackspaceInTheCountNeverErasesThePrompt) {
    openLines(3);
    platform.type("12").press(Backspace).press(Backspace).press(Backspace).then([&] {
        EXPECT_EQ(row(25), " enter # of instructions to send ->");
        EXPECT_EQ(cursorColumn(), 37);
        EXPECT_EQ(system.console.cell(FilePage, 1, 5).foreground,
                  screen::colorOf(system, screen::CommandLineText))
            << "the plain bar while the count is typed";
    });
    platform.type("\r");
    EXPECT_FALSE(visit());
    EXPECT_EQ(wire(), "");
}

// The file is rewritten in place while line 3 goes out and line 4 is shown from the old
// bytes: the run stops at its next end test with "input past end of file", line 4 unsent,
// and Enter asks for the file again instead of sending it.
TEST_F(FileModeTest, AFileRewrittenDuringARunStopsItBeforeTheNextLine) {
    openLines(6);
    platform.controller.reply = [this](const std::string& received) {
        if (received == "L3") support::overwriteInPlace(directory.path() + "/T.TXT", 9, "X4");
        return std::string();
    };
    platform.type("g").then([&] {
        EXPECT_EQ(row(25), "input past end of file" + ContinueText);
        EXPECT_EQ(left(24), " 4  L4") << "shown, read before the change";
    });
    platform.type(" ").then([&] { EXPECT_EQ(row(25), " T.TXT") << "the run has ended"; });
    platform.type("\r").then([&] { EXPECT_EQ(row(25), " Open file -> T.TXT"); });
    platform.press(Quit);
    EXPECT_FALSE(visit());
    EXPECT_EQ(wire(), "L1\rL2\rL3\r");
    EXPECT_EQ(system.errors.lastFileError, 62);
}

// A line longer than the reader keeps is shown as far as it was kept and refused with 59
// when it is to be sent, before any byte of it: the run stops there; Enter refuses it
// again and shows the next line, which then goes as usual.
TEST_F(FileModeTest, ALineTooLongIsRefusedBeforeAnyByteGoes) {
    directory.write("T.TXT", "L1\r" + std::string(filemode::MaxLineLength + 1, 'M') + "\rL3\r");
    typeOpen("T.TXT");
    const std::string refused = "ERROR NUMBER  59" + ContinueText;
    platform.type("g").then([&] { EXPECT_EQ(row(25), refused); });
    platform.type(" ");
    platform.type("\r").then([&] { EXPECT_EQ(row(25), refused); });
    platform.type(" ");
    platform.type("\r");
    EXPECT_FALSE(visit());
    EXPECT_EQ(wire(), "L1\rL3\r");
    EXPECT_EQ(system.file.lineNumber, 4);
}

// A long read (4 MiB of NULs after the first line) lets keys in as a wait does: F1 pressed
// early in it opens the help window there, and the read goes on once it is closed.
TEST_F(FileModeTest, AKeyDuringALongReadIsTakenThere) {
    app::bindHotKeys(system);
    directory.write("T.TXT", "L1\r" + std::string(std::size_t{4} << 20, '\0') + "L2\r");
    platform.reading.beforeRead = [this](int read) {
        if (read == 40) platform.pressNow(core::KeyF1);
    };
    int readsAtHelp = 0;
    std::string helpRow;
    typeOpen("T.TXT");
    platform.then([&] {
        readsAtHelp = platform.reading.reads;
        helpRow = row(9);
    });
    platform.type("x");
    platform.type(" ").then([&] { EXPECT_EQ(system.file.currentLine, "L2"); });
    EXPECT_FALSE(visit());
    EXPECT_NE(helpRow.find("<Go>"), std::string::npos) << helpRow;
    EXPECT_LT(readsAtHelp, 200) << "of the 513 reads of the file";
}

TEST_F(FileModeTest, AKeyDuringACountedRunStillLetsOneMoreLineGo) {
    openLines(10);
    pressWhenSent("L1", "x");
    platform.type("5\r");
    EXPECT_FALSE(visit());
    // The key comes with L1, yet L2 goes out too and L3 is shown, so the next number is 4. A
    // continuous run would have stopped with L2 unsent.
    EXPECT_EQ(wire(), "L1\rL2\r");
    EXPECT_EQ(system.file.lineNumber, 4);
    expectRunPromptWasShown();
}

TEST_F(FileModeTest, CountedRunPastTheEndSendsTheLastLineAndAsksForAFile) {
    openLines(3);
    platform.type("5\r").then([&] {
        EXPECT_EQ(wire(), "L1\rL2\rL3\r");
        EXPECT_EQ(row(25), " Open file -> T.TXT");
    });
    // Cancelled at the end, the read finds nothing left and the dialog comes again.
    platform.press(Quit).then([&] { EXPECT_EQ(row(25), "input past end of file" + ContinueText); });
    // The first Esc cleared the name but left the file open, which is why the error is 62, not 52,
    // and why no name is offered now.
    platform.type(" ").then([&] { EXPECT_EQ(row(25), " Open file ->"); });
    // Esc here goes back to file mode, unlike Esc in a dialog opened with O, and no third dialog
    // follows.
    platform.press(Quit).then([&] {
        EXPECT_EQ(system.currentPage, FilePage) << "file mode goes on";
        EXPECT_EQ(row(25), "");
        EXPECT_EQ(system.errors.lastFileError, 62);
        EXPECT_EQ(system.file.currentLine, "L3") << "the failed read keeps the line";
        EXPECT_EQ(system.file.lineNumber, 4) << "no line is shown";
    });
    EXPECT_FALSE(visit());
    EXPECT_EQ(wire(), "L1\rL2\rL3\r");
}

struct NoFileCase {
    const char* label;
    int noted;                // lastFileError before the key; no file is open
    std::string key;          // the command
    std::string firstPrompt;  // row 25 once the key has been acted on
};

// With no file open each command asks for a file once; once one is opened its first line
// is shown and nothing has been sent: a counted run ends with the pass that found no file.
TEST(FileModeNoFile, EachCommandAsksForAFileAndSendsNothing) {
    // The third case has an error noted before, and that alone changes what Enter does: it goes
    // straight to the dialog, with no message and without the lone CR that it sends when nothing
    // is noted.
    const std::vector<NoFileCase> cases = {
        {"Space", 0, " ", "file not open" + ContinueText},
        {"a counted run", 0, "3\r", "file not open" + ContinueText},
        {"Enter after a noted file error", 53, "\r", " Open file ->"},
    };
    for (const NoFileCase& c : cases) {
        filetest::FileModeSession session;
        session.directory.write("T.TXT", numberedLines(3));
        session.system.errors.lastFileError = c.noted;
        session.platform.type(c.key).then(
            [&] { EXPECT_EQ(session.row(25), c.firstPrompt) << c.label; });
        if (c.firstPrompt != " Open file ->") {
            session.platform.type(" ").then(
                [&] { EXPECT_EQ(session.row(25), " Open file ->") << c.label; });
        }
        session.platform.type("T.TXT\r").then([&] {
            EXPECT_EQ(session.row(25), " T.TXT") << c.label;
            EXPECT_EQ(session.system.file.currentLine, "L1") << c.label;
            EXPECT_EQ(session.system.file.lineNumber, 2) << c.label;
        });
        EXPECT_FALSE(session.visit()) << c.label;
        EXPECT_EQ(session.wire(), "") << c.label;
    }
}

struct FailedReadCase {
    const char* label;
    std::string before;             // a file opened first, "" for none
    std::vector<std::string> keys;  // up to the second dialog
    std::string wire;               // after the new file is opened and Enter is pressed
};

// The end test opens the dialog, which is cancelled; the read then fails and opens it
// again, and this time a file is opened: its own first line is shown and sent next.
TEST(FileModeFailedRead, AFileOpenedAfterAFailedReadStartsFromItsFirstLine) {
    // First case: Enter sends the lone CR and reports the missing file, Space brings the dialog,
    // Esc cancels it, the read fails with 52 and the last Space brings the dialog again. Second
    // case: Enter sends OLD, the end opens the dialog at once, Esc leads to 62 and Space to the
    // second dialog.
    const std::vector<FailedReadCase> cases = {
        {"no file open (52)", "", {"\r", " ", Quit, " "}, "\rL1\r"},
        {"nothing left (62)", "OLD\r", {"\r", Quit, " "}, "OLD\rL1\r"},
    };
    for (const FailedReadCase& c : cases) {
        filetest::FileModeSession session;
        session.directory.write("T.TXT", numberedLines(3));
        if (!c.before.empty()) {
            session.directory.write("OLD.TXT", c.before);
            session.typeOpen("OLD.TXT");
        }
        for (const std::string& key : c.keys) session.platform.type(key);
        session.platform.then([&] { EXPECT_EQ(session.row(25), " Open file ->") << c.label; });
        session.platform.type("T.TXT\r").then([&] {
            EXPECT_EQ(session.system.file.currentLine, "L1") << c.label;
            EXPECT_EQ(session.system.file.lineNumber, 2) << c.label;
            EXPECT_EQ(session.left(24), " 1  L1") << c.label;
        });
        // Enter must send L1 of the new file, not the line held before the failed read, which was
        // empty or OLD.
        session.platform.type("\r");
        EXPECT_FALSE(session.visit()) << c.label;
        EXPECT_EQ(session.wire(), c.wire) << c.label;
    }
}

// Each case brings file mode to a place where it waits or runs, then presses F6. An empty
// switchWhenSent means that F6 follows the keys in the script.
struct SwitchCase {
    const char* label;
    int lines;                      // of a file opened first; 0 for none
    std::vector<std::string> keys;  // F6 follows, unless it comes during a run
    std::string switchWhenSent;     // F6 pressed as the controller receives this line
    std::string wire;
    std::uint64_t messages;  // error messages on the way, each with its bell
};

// F6 wherever file mode asks or runs: file mode is left for the switch at once, with no
// further message, nothing more sent and no restart.
TEST(FileModeSwitch, LeavesAtOnceWithNothingMoreSentOrReported) {
    // In the count entry F6 drops the typed 5, where Esc would send five lines. In the counted run
    // it stops after L1, where another key lets L2 go too. The 1 in the two cases without a file
    // is the "file not open" message, dismissed by the Space.
    const std::vector<SwitchCase> cases = {
        {"the dialog at the end, after Enter", 2, {"\r", "\r"}, "", "L1\rL2\r", 0},
        {"the dialog at the end, after Space", 1, {" "}, "", "", 0},
        {"the dialog after Enter with no file", 0, {"\r", " "}, "", "\r", 1},
        {"the dialog of a continuous run with no file", 0, {"G", " "}, "", "", 1},
        {"the count entry", 3, {"5"}, "", "", 0},
        {"a continuous run", 5, {"G"}, "L1", "L1\r", 0},
        {"a counted run, unlike a key", 5, {"3\r"}, "L1", "L1\r", 0},
    };
    for (const SwitchCase& c : cases) {
        filetest::FileModeSession session;
        if (c.lines > 0) {
            session.directory.write("T.TXT", numberedLines(c.lines));
            session.typeOpen("T.TXT");
        }
        for (const std::string& key : c.keys) session.platform.type(key);
        if (c.switchWhenSent.empty()) {
            session.platform.press(core::KeyF6);
        } else {
            // The hook refers to session and c, which both last until visit() below has returned.
            session.platform.controller.reply = [&](const std::string& received) {
                if (received == c.switchWhenSent) session.platform.pressNow(core::KeyF6);
                return std::string();
            };
        }
        EXPECT_TRUE(session.visit()) << c.label << ": file mode is left";
        // The request is still set on return, so the caller can tell the switch from an Esc.
        EXPECT_TRUE(session.system.keyboard.switchRequested) << c.label;
        EXPECT_EQ(session.wire(), c.wire) << c.label;
        EXPECT_EQ(session.system.console.bellCount(), c.messages) << c.label;
    }
}

struct ColorCase {
    int promptText;
    int foreground;
    bool blink;
};

TEST_F(FileModeTest, TheNameShowsInTheBrightOrBlinkingFormOfThePromptText) {
    const std::vector<ColorCase> cases = {
        {7, 8, false}, {2, 10, false}, {12, 4, true}, {0, 8, false}};
    system.currentPage = FilePage;
    screen::selectPage(system, FilePage);
    screen::moveCursor(system, 7, 9);
    for (const ColorCase& c : cases) {
        system.settings.colors[screen::PromptLineText] = static_cast<std::int16_t>(c.promptText);
        settings::applyColors(system);
        filemode::showFileName(system, "AB.TXT");
        const screen::ScreenCell& cell = system.console.cell(FilePage, 25, 2);
        EXPECT_EQ(cell.character, 'A');
        EXPECT_EQ(cell.foreground, c.foreground) << "prompt text " << c.promptText;
        EXPECT_EQ(cell.blink, c.blink) << "prompt text " << c.promptText;
        EXPECT_EQ(cell.background, 7);
        EXPECT_EQ(cursorRow(), 7);
        EXPECT_EQ(cursorColumn(), 9);
    }
}

TEST_F(FileModeTest, EverythingIsKeptFromVisitToVisitButARestartStartsAfresh) {
    openLines(3);
    platform.press(Quit);
    ASSERT_TRUE(visit());
    EXPECT_EQ(system.file.fileCursor.row, 4);
    EXPECT_EQ(system.file.fileCursor.column, 7);

    platform.type("\r").press(Quit);
    ASSERT_TRUE(visit());
    EXPECT_EQ(left(5), " 2  L2") << "the next visit goes on below";
    EXPECT_EQ(wire(), "L1\r");

    // A restart closes the file and clears the page; the line L2 went with the page, and
    // file mode starts as on a first visit.
    app::initialiseSystem(system);
    // The channel is opened anew after the restart, and from here wire() starts empty: the last
    // check sees a lone CR with no L1 before it.
    openChannel();
    platform.then([&] {
        EXPECT_EQ(row(25), "") << "no name of a file that is not open";
        EXPECT_EQ(left(5), "");
        EXPECT_EQ(cursorRow(), 2);
        EXPECT_EQ(cursorColumn(), 1);
    });
    platform.type("\r").then([&] {
        EXPECT_EQ(wire(), "\r") << "the line end alone, as on a first visit";
        EXPECT_EQ(row(25), "file not open" + ContinueText);
    });
    platform.type(" ").then([&] { EXPECT_EQ(row(25), " Open file ->"); });
    platform.type("T.TXT\r").then([&] { EXPECT_EQ(left(4), " 1  L1"); });
    EXPECT_FALSE(visit());
    EXPECT_EQ(wire(), "\r");
}

}  // namespace
