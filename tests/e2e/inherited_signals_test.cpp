// The real program started by a wrapper that ignores a signal (trap '' SIGNAL): a signal
// that came ignored stays ignored and the console goes on as if it had not come, screen,
// keys and wire alike; SIGTERM and SIGHUP end it cleanly all the same. A crash signal that
// was not ignored ends it once the terminal is back.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/e2e/start_up.h"
#include "tests/e2e/terminal_given_back.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/fake_platform.h"

namespace {

using e2e::TerminalSession;

struct Inherited {
    const char* name;
    const char* ignored;  // the signal the wrapper ignores, as trap names it; "" for none
    int sent;
    int status;  // the exit status it ends with; -1 when it goes on
};

void PrintTo(const Inherited& inherited, std::ostream* out) {
    *out << inherited.name;
}

class KorvexStartedIgnoringASignal : public testing::TestWithParam<Inherited> {
protected:
    support::TempDirectory directory;
    e2e::ControllerLine controller{"COM2"};
};

TEST_P(KorvexStartedIgnoringASignal, KeepsItIgnoredUnlessItMustEnd) {
    const Inherited& inherited = GetParam();
    // exec: the wrapper's process becomes the console, with what the trap left.
    const std::string trap =
        *inherited.ignored ? std::string("trap '' ") + inherited.ignored + "; " : "";
    const std::string wrapper = trap + "exec \"$0\"";
    TerminalSession session("/bin/sh", {{"-c", wrapper, KORVEX_BINARY}, {}}, 25, 80);
    ASSERT_NO_FATAL_FAILURE(e2e::passStartUp(session));
    session.type("t");
    ASSERT_TRUE(session.waitUntil([&] {
        return e2e::rowStartsWith(session, 1, "    <Alt>Repeat");
    })) << session.screenText();

    session.signal(inherited.sent);
    if (inherited.status >= 0) {
        EXPECT_EQ(session.waitForExit(), inherited.status);
        e2e::expectTerminalGivenBack(session);
        return;
    }
    session.type("move 1\r");
    ASSERT_TRUE(session.waitUntil([&] {
        return controller.received().find("MOVE 1\r") != std::string::npos;
    })) << "typed after the signal, never sent: "
        << controller.received();
    EXPECT_TRUE(session.waitForText("MOVE 1")) << session.screenText();
    EXPECT_TRUE(session.altScreen) << "the screen was left";
    EXPECT_FALSE(session.modes().c_lflag & ICANON) << "the keys went back to line editing";
    session.type("\x1b");
    ASSERT_TRUE(session.waitUntil([&] { return e2e::rowStartsWith(session, 1, "    Terminal"); }));
    ASSERT_NO_FATAL_FAILURE(e2e::quitFromTheMenu(session));
    EXPECT_EQ(session.waitForExit(), 0);
    e2e::expectTerminalGivenBack(session);
}

INSTANTIATE_TEST_SUITE_P(
    Wrappers, KorvexStartedIgnoringASignal,
    testing::Values(Inherited{"IgnoredXfszStaysIgnored", "XFSZ", SIGXFSZ, -1},
                    Inherited{"IgnoredIntStaysIgnored", "INT", SIGINT, -1},
                    Inherited{"IgnoredUsr1StaysIgnored", "USR1", SIGUSR1, -1},
                    Inherited{"IgnoredTermStillEnds", "TERM", SIGTERM, 128 + SIGTERM},
                    Inherited{"IgnoredHupStillEnds", "HUP", SIGHUP, 128 + SIGHUP},
                    // Not ignored: a crash signal ends the console as the crash it is.
                    Inherited{"XfszNotIgnoredEnds", "", SIGXFSZ, 128 + SIGXFSZ}),
    [](const testing::TestParamInfo<Inherited>& tested) { return std::string(tested.param.name); });

}  // namespace
