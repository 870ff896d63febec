// The real program in a pseudo-terminal, read back through a terminal emulator: where
// and in which colours the PC screen appears, that keys answer, and that every way out
// gives the terminal back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "tests/e2e/start_up.h"
#include "tests/e2e/terminal_given_back.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/fake_platform.h"

namespace {

using e2e::expectTerminalGivenBack;
using e2e::PortQuestion;
using e2e::PortQuestionRow;
using e2e::TerminalSession;

// The terminal's colour number of a cell's foreground or background; -1 when it is not
// one of the palette's (the terminal's default, or a direct RGB colour).
int colorIndex(const VTermColor& color) {
    if (!VTERM_COLOR_IS_INDEXED(&color)) return -1;
    return color.indexed.idx;
}

// The terminal's colours in PC order: PC 1 (blue) is the terminal's 4, and so on.
constexpr int TerminalBlue = 4, TerminalRed = 1, TerminalLightGrey = 7, TerminalDarkGrey = 8,
              TerminalBlack = 0;

class KorvexInATerminal : public testing::Test {
protected:
    support::TempDirectory directory;
    e2e::ControllerLine controller{"COM2"};
};

TEST_F(KorvexInATerminal, DrawsAtTheTopLeftAnswersKeysAndQuitsCleanly) {
    TerminalSession session(KORVEX_BINARY, 30, 100);
    ASSERT_TRUE(session.waitForText(PortQuestion)) << session.screenText();
    EXPECT_TRUE(rowStartsWith(session, PortQuestionRow, PortQuestion)) << session.screenText();
    EXPECT_TRUE(session.altScreen);

    // The work colours: light grey on blue; the border, blue, fills what lies beyond.
    VTermScreenCell letter = session.cell(PortQuestionRow, 2);
    EXPECT_EQ(colorIndex(letter.fg), TerminalLightGrey);
    EXPECT_EQ(colorIndex(letter.bg), TerminalBlue);
    EXPECT_EQ(colorIndex(session.cell(1, 81).bg), TerminalBlue);
    EXPECT_EQ(colorIndex(session.cell(30, 1).bg), TerminalBlue);
    EXPECT_EQ(colorIndex(session.cell(30, 100).bg), TerminalBlue);

    // Port and rate as offered, confirm, power-up, the start-up wait.
    ASSERT_NO_FATAL_FAILURE(passStartUp(session));

    // The menu bar: the highlighted letter in red, the rest in dark grey.
    EXPECT_EQ(colorIndex(session.cell(1, 5).fg), TerminalRed);
    EXPECT_EQ(colorIndex(session.cell(1, 6).fg), TerminalDarkGrey);

    // A key without a menu action is answered with the bell; keys read in one go ring
    // each.
    const int bells = session.bells;
    session.type("xyz");
    EXPECT_TRUE(session.waitUntil([&] { return session.bells >= bells + 3; }))
        << session.bells - bells << " bells";
    ASSERT_TRUE(session.waitUntilTypedIsRead());
    EXPECT_EQ(session.bells, bells + 3);

    // Esc asks for confirmation on the prompt line, with the cursor after the question.
    session.type("\x1b");
    constexpr std::string_view Confirm = " press <Esc> again to confirm exit";
    ASSERT_TRUE(session.waitUntil([&] { return rowStartsWith(session, 25, Confirm); }))
        << session.screenText();
    VTermScreenCell prompt = session.cell(25, 2);
    EXPECT_EQ(colorIndex(prompt.fg), TerminalBlack);
    EXPECT_EQ(colorIndex(prompt.bg), TerminalLightGrey);
    EXPECT_TRUE(session.waitUntil([&] {
        VTermPos cursor{};
        vterm_state_get_cursorpos(session.state(), &cursor);
        return cursor.row == 24 && cursor.col == static_cast<int>(Confirm.size());
    })) << "the cursor is not where the console's cursor is";

    session.type("\x1b");
    EXPECT_EQ(session.waitForExit(), 0);
    expectTerminalGivenBack(session);
    // The controller was woken and given the clock.
    const std::string& wire = controller.received();
    EXPECT_EQ(wire.substr(0, 2), "\r\r");
    EXPECT_NE(wire.find("\rD="), std::string::npos) << wire;
    EXPECT_NE(wire.find("\rT="), std::string::npos) << wire;
}

TEST_F(KorvexInATerminal, AFailureBeforeTheMenuGivesTheTerminalBackThenSaysWhatFailed) {
    mkdir("KORVEX.DAT", 0700);  // the settings file can be neither opened nor created
    TerminalSession session(KORVEX_BINARY, 25, 80);
    EXPECT_EQ(session.waitForExit(), 1);
    expectTerminalGivenBack(session);
    EXPECT_TRUE(rowStartsWith(session, 1, "korvex: ")) << session.screenText();
    EXPECT_NE(session.screenText().find("KORVEX.DAT"), std::string::npos) << session.screenText();
}

struct WayOut {
    const char* name;
    int signal;
    const char* lastWords;  // on the main screen afterwards; null: none expected
};

void PrintTo(const WayOut& way, std::ostream* out) {
    *out << way.name;
}

class KorvexEndedBySignal : public KorvexInATerminal, public testing::WithParamInterface<WayOut> {};

TEST_P(KorvexEndedBySignal, GivesTheTerminalBackAndEndsWithTheSignalsStatus) {
    const WayOut& way = GetParam();
    TerminalSession session(KORVEX_BINARY, 25, 80);
    ASSERT_TRUE(session.waitForText(PortQuestion)) << session.screenText();
    session.signal(way.signal);
    EXPECT_EQ(session.waitForExit(), 128 + way.signal);
    expectTerminalGivenBack(session);
    if (way.lastWords) {
        EXPECT_NE(session.screenText().find(way.lastWords), std::string::npos)
            << session.screenText();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, KorvexEndedBySignal,
    testing::Values(WayOut{"Sigterm", SIGTERM, "korvex: ended by signal 15"},
                    WayOut{"Sighup", SIGHUP, "korvex: ended by signal 1"},
                    WayOut{"Sigint", SIGINT, "korvex: ended by signal 2"},
                    WayOut{"Sigquit", SIGQUIT, "korvex: ended by signal 3"},
                    // One of the signals that would end a program without a word.
                    WayOut{"Sigalrm", SIGALRM, "korvex: ended by signal 14"},
                    // A crash (here an abort, which sanitizers leave alone) still ends
                    // as the crash it is, once the terminal is back.
                    WayOut{"Sigabrt", SIGABRT, nullptr}),
    [](const testing::TestParamInfo<WayOut>& tested) { return std::string(tested.param.name); });

// SIGUSR1 reopens a log (there is none here) and SIGUSR2 is let be: a rotation's signal
// sent to the wrong process ends no console.
TEST_F(KorvexInATerminal, ABrokenPipeAndTheUserSignalsEndNothing) {
    TerminalSession session(KORVEX_BINARY, 25, 80);
    ASSERT_TRUE(session.waitForText(PortQuestion)) << session.screenText();
    for (int signal : {SIGPIPE, SIGUSR1, SIGUSR2}) session.signal(signal);
    ASSERT_NO_FATAL_FAILURE(passStartUp(session));
    ASSERT_NO_FATAL_FAILURE(e2e::quitFromTheMenu(session));
    EXPECT_EQ(session.waitForExit(), 0);
    expectTerminalGivenBack(session);
}

TEST_F(KorvexInATerminal, TooSmallATerminalShowsTheSizeNeededUntilItIsResized) {
    TerminalSession session(KORVEX_BINARY, 20, 60);
    ASSERT_TRUE(session.waitForText("80 x 25")) << session.screenText();
    EXPECT_EQ(session.screenText().find("ENTER COM PORT"), std::string::npos);
    EXPECT_FALSE(session.cursorVisible);

    session.resize(25, 80);
    ASSERT_TRUE(session.waitUntil([&] {
        return rowStartsWith(session, PortQuestionRow, PortQuestion);
    })) << session.screenText();
    EXPECT_EQ(session.screenText().find("80 x 25"), std::string::npos) << session.screenText();

    // Made small again and ended there: the notice's hidden cursor comes back too.
    session.resize(24, 80);
    ASSERT_TRUE(session.waitForText("80 x 25")) << session.screenText();
    session.signal(SIGTERM);
    EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
    expectTerminalGivenBack(session);
}

}  // namespace

// A program before the console may have left the keypad in application mode: the console
// puts it in its normal mode when it takes the terminal and when it gives it back, and
// reads its keys in either mode. Esc twice in one read is the quit confirmed.
TEST_F(KorvexInATerminal, TheKeypadTypesInEitherModeAndEscTwiceInOneReadQuits) {
    constexpr std::string_view KeypadNormal = "\x1b[?1l\x1b>";  // xterm's rmkx
    TerminalSession session(KORVEX_BINARY, 25, 80);
    ASSERT_NO_FATAL_FAILURE(e2e::passStartUp(session));
    const std::size_t takeOver = session.output.find(KeypadNormal);
    EXPECT_LT(takeOver, session.output.find(PortQuestion)) << "the keypad set before the screen";
    session.type("t");
    ASSERT_TRUE(session.waitUntil([&] {
        return e2e::rowStartsWith(session, 1, "    <Alt>Repeat");
    })) << session.screenText();
    // A, keypad 1 and 2 in application mode, B, keypad Enter; then the same in numeric mode.
    session.type("A\x1bOq\x1bOrB\x1bOM");
    session.type("C12D\r");
    ASSERT_TRUE(session.waitUntil([&] {
        return controller.received().find("A12B\rC12D\r") != std::string::npos;
    })) << controller.received();

    session.type("\x1b");
    ASSERT_TRUE(session.waitUntil([&] { return e2e::rowStartsWith(session, 1, "    Terminal"); }))
        << session.screenText();
    ASSERT_TRUE(session.waitUntilTypedIsRead());
    session.type("\x1b\x1b");
    EXPECT_EQ(session.waitForExit(), 0) << session.screenText();
    expectTerminalGivenBack(session);
    const std::size_t givenBack =
        session.output.rfind(KeypadNormal, session.output.rfind("\x1b[?1049l"));
    EXPECT_TRUE(givenBack != std::string::npos && givenBack > takeOver)
        << "given back in normal mode";
}
