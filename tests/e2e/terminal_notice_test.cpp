// The real program in a terminal it cannot use as it is: too small (the size notice,
// keys typed under it, Ctrl-C there) or of a type that cannot be driven.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/start_up.h"
#include "tests/e2e/terminal_given_back.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/fake_platform.h"

namespace {

using e2e::TerminalSession;

// Takes rows first but names columns first, as the notice does: 24 and 80 give "80 x 24". The text
// is one line with single blanks, ready to compare with rowsJoined.
std::string noticeFor(int rows, int columns) {
    return "KORVEX needs a terminal of at least 80 x 25 characters; this one is " +
           std::to_string(columns) + " x " + std::to_string(rows) +
           ". Make the window at least that large, e.g. with resize -s 25 80 or the "
           "terminal's own setting. Ctrl-C quits.";
}

// The screen's rows that hold text, joined by one blank each.
std::string rowsJoined(const TerminalSession& session, int rows) {
    std::string text;
    for (int row = 1; row <= rows; ++row) {
        std::string line = session.row(row);
        // Empty rows add no blank. A word broken across two rows does get one in its middle,
        // "Ctrl-" and "C" becoming "Ctrl- C", and so fails the comparison with the notice.
        if (line.empty()) continue;
        if (!text.empty()) text += ' ';
        text += line;
    }
    return text;
}

// Each row is searched by itself, so a text split over two rows is not found.
bool someRowHolds(const TerminalSession& session, int rows, const std::string& text) {
    for (int row = 1; row <= rows; ++row) {
        if (session.row(row).find(text) != std::string::npos) return true;
    }
    return false;
}

class KorvexInASmallTerminal : public testing::Test {
protected:
    support::TempDirectory directory;
    e2e::ControllerLine controller{"COM2"};
};

TEST_F(KorvexInASmallTerminal, FitsTheNoticeToTheTerminalBreakingLinesOnlyBetweenWords) {
    struct Size {
        int rows, columns;
    };
    // One row short, short both ways, one column short, and narrow enough to force many breaks: at
    // 12 x 24 the notice has 184 characters and needs at least 8 of the 12 rows.
    for (Size size : {Size{24, 80}, Size{12, 40}, Size{25, 79}, Size{12, 24}}) {
        TerminalSession session(KORVEX_BINARY, size.rows, size.columns);
        const std::string notice = noticeFor(size.rows, size.columns);
        EXPECT_TRUE(session.waitUntil([&] { return rowsJoined(session, size.rows) == notice; }))
            << size.rows << " x " << size.columns << ":\n"
            << session.screenText();
        // These phrases hold blanks, and a break at a blank looks the same once the rows are
        // joined, so each must be found within a single row.
        for (const char* together : {"80 x 25", "resize -s 25 80", "Ctrl-C quits."}) {
            EXPECT_TRUE(someRowHolds(session, size.rows, together))
                << together << " broken at " << size.columns << " columns:\n"
                << session.screenText();
        }
    }
}

TEST_F(KorvexInASmallTerminal, DropsWhatIsTypedUnderTheNoticeAndEndsOnCtrlCAsAnInterrupt) {
    TerminalSession session(KORVEX_BINARY, 24, 80);
    ASSERT_TRUE(session.waitForText("Ctrl-C quits.")) << session.screenText();
    // An answer to the port question, typed blind: it must not reach the dialog.
    session.type("1\r");
    // The keys must be read while the notice is still up. Resized earlier, the program could find
    // them waiting in the terminal's input and take them as the dialog's answer.
    ASSERT_TRUE(session.waitUntilTypedIsRead());

    session.resize(25, 80);
    ASSERT_TRUE(session.waitUntil([&] {
        return e2e::rowStartsWith(session, e2e::PortQuestionRow, e2e::PortQuestion);
    })) << session.screenText();
    // The wait above asks only how the row begins; equality also rules out a "1" echoed after the
    // question. The next check rules out that the Enter was taken.
    EXPECT_EQ(session.row(e2e::PortQuestionRow), e2e::PortQuestion) << "an answer was typed in";
    EXPECT_EQ(session.screenText().find("ENTER BAUD RATE"), std::string::npos)
        << session.screenText();

    session.resize(24, 80);
    ASSERT_TRUE(session.waitForText("Ctrl-C quits.")) << session.screenText();
    session.type("\x03");
    // 128 + 2 gives 130, the status a shell reports for a program ended by SIGINT.
    EXPECT_EQ(session.waitForExit(), 128 + SIGINT);
    e2e::expectTerminalGivenBack(session);
    EXPECT_NE(session.screenText().find("korvex: ended by signal 2"), std::string::npos)
        << session.screenText();
}

TEST_F(KorvexInASmallTerminal, CtrlCIsAnOrdinaryKeyOnceTheScreenFits) {
    TerminalSession session(KORVEX_BINARY, 24, 80);
    ASSERT_TRUE(session.waitForText("Ctrl-C quits.")) << session.screenText();
    session.resize(25, 80);
    ASSERT_TRUE(session.waitForText(e2e::PortQuestion)) << session.screenText();
    // The same byte that ends the program under the notice. It is read before Enter is typed, so
    // the baud rate question can come only from a program that outlived it.
    session.type("\x03");
    ASSERT_TRUE(session.waitUntilTypedIsRead());
    session.type("\r");
    // Ctrl-C went into the answer like any key; the dialog goes on to its next question.
    EXPECT_TRUE(session.waitForText(" ENTER BAUD RATE")) << session.screenText();
}

TEST(KorvexOnAnUndrivableTerminal, EndsAtOnceNamingTermAndAValueThatWorks) {
    support::TempDirectory directory;
    struct Case {
        const char* change;  // to the environment
        std::string says;
    };
    // The bare name and the empty value must lead to the same message; the last two cases differ
    // in whether a terminfo entry is found at all.
    std::vector<Case> cases = {
        {"TERM", "korvex: TERM is not set; "},
        {"TERM=", "korvex: TERM is not set; "},
        {"TERM=dumb", "korvex: TERM=dumb cannot place the cursor, so the screen cannot be drawn; "},
        {"TERM=no-such-terminal",
         "korvex: TERM=no-such-terminal names no terminal known here (no terminfo entry); "},
    };
    const std::string Advice =
        "set TERM to the terminal's type, e.g. TERM=xterm-256color (TERM=linux on the Linux "
        "console)\r\n";
    for (const Case& c : cases) {
        // 25 x 120 is large enough to keep the size notice out of it, leaving TERM as the only
        // thing wrong.
        TerminalSession session(KORVEX_BINARY, e2e::Launch{{}, {c.change}}, 25, 120);
        EXPECT_EQ(session.waitForExit(), 1) << c.change;
        // The whole output is compared, so even one escape sequence sent before the message would
        // fail this.
        EXPECT_EQ(session.output, c.says + Advice) << c.change;
        e2e::expectTerminalGivenBack(session);
        // The cases share one directory, so a settings file written by one of them would also fail
        // those after it.
        EXPECT_FALSE(std::filesystem::exists("KORVEX.DAT")) << c.change << ": ended before set-up";
    }
}

// Under a limit of open files too low to read the terminal's entry, the program says that,
// not that the terminal is unknown. The program starts with its three standard descriptors
// only, as from a shell.
TEST(KorvexOnAnUndrivableTerminal, SaysWhenTooManyFilesAreOpenToReadTheTerminalsEntry) {
    support::TempDirectory directory;
    TerminalSession session(
        [] {
            ::close_range(3, ~0U, 0);
            const rlimit few{6, 6};
            if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return 126;
            ::execl(KORVEX_BINARY, KORVEX_BINARY, static_cast<char*>(nullptr));
            return 127;
        },
        25, 160);
    EXPECT_EQ(session.waitForExit(), 1);
    EXPECT_EQ(session.output,
              "korvex: TERM=xterm-256color: its terminfo entry cannot be read: too many files "
              "open in this process; raise the limit of open files (ulimit -n)\r\n");
    e2e::expectTerminalGivenBack(session);
}

}  // namespace
