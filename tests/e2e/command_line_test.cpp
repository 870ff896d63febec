// The program as an admin meets it: its options answered in a terminal without the
// full screen, and the console started and quit there. The program is the build's, or
// the one named by KORVEX_PROGRAM (the installed one, when the package is checked).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/start_up.h"
#include "tests/e2e/terminal_given_back.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/fake_platform.h"

namespace {

using e2e::TerminalSession;

std::string programUnderTest() {
    const char* named = std::getenv("KORVEX_PROGRAM");
    return named != nullptr && *named != '\0' ? named : KORVEX_BINARY;
}

class KorvexProgram : public testing::Test {
protected:
    support::TempDirectory directory;
    e2e::ControllerLine controller{"COM2"};
};

TEST_F(KorvexProgram, AnswersItsOptionsWithoutTakingTheTerminal) {
    const std::string Usage =
        "korvex: unexpected argument '--port'; usage: korvex [--log FILE | --help | --version | "
        "--ports]\r\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string begins;  // what the program writes first (the terminal turns LF to CR LF)
        std::string holds;   // and further on
    };
    std::vector<Case> cases = {
        {{"--version"}, 0, "korvex " KORVEX_VERSION "\r\n", ""},
        {{"--help"},
         0,
         "Usage: korvex [--log FILE | --help | --version | --ports]\r\n",
         "\r\n  --ports "},
        {{"--ports"}, 0, "COM1: opens ", "\r\nCOM2: opens COM2 in this directory\r\n"},
        {{"--port", "COM1"}, 2, Usage, ""},
        // Refused before the terminal is touched.
        {{"--log", "no/such/place.log"},
         2,
         "korvex: cannot open the log 'no/such/place.log': No such file or directory\r\n",
         ""},
        {{"--log", "COM2"},
         2,
         "korvex: cannot open the log 'COM2': a terminal or a serial line is no place for it\r\n",
         ""},
    };
    for (const Case& c : cases) {
        TerminalSession session(programUnderTest(), e2e::Launch{c.arguments, {}}, 25, 80);
        EXPECT_EQ(session.waitForExit(), c.status) << c.arguments[0];
        EXPECT_EQ(session.output.rfind(c.begins, 0), 0u) << session.output;
        EXPECT_NE(session.output.find(c.holds), std::string::npos) << session.output;
        // Plain text only: no alternate screen, no colour, no cursor moves.
        EXPECT_EQ(session.output.find('\x1b'), std::string::npos) << c.arguments[0];
        e2e::expectTerminalGivenBack(session);
    }
}

// The shortest way through: Enter on both questions, Esc at the confirmation (the port
// opens as the settings give it), Esc at the start-up wait, then Esc twice on the menu.
TEST_F(KorvexProgram, StartsInATerminalAndQuitsWithStatusZero) {
    TerminalSession session(programUnderTest(), 25, 80);
    ASSERT_TRUE(session.waitForText(e2e::PortQuestion)) << session.screenText();
    session.type("\r");
    ASSERT_TRUE(session.waitForText(" ENTER BAUD RATE    (or just <Enter> for 1200)"));
    session.type("\r");
    ASSERT_TRUE(session.waitForText(" <Enter> TO CONFIRM or ANYTHING ELSE TO REVIEW"));
    session.type("\x1b");
    ASSERT_TRUE(session.waitForText(" press any key to continue ..")) << session.screenText();
    session.type("\x1b");
    ASSERT_TRUE(session.waitUntil([&] { return e2e::rowStartsWith(session, 1, "    Terminal"); }))
        << session.screenText();
    session.type("\x1b");
    ASSERT_TRUE(session.waitForText(" press <Esc> again to confirm exit")) << session.screenText();
    session.type("\x1b");
    EXPECT_EQ(session.waitForExit(), 0);
    e2e::expectTerminalGivenBack(session);
    const std::string& wire = controller.received();
    EXPECT_EQ(wire.rfind("D=", 0), 0u) << "no wake-up without a confirmation: " << wire;
    EXPECT_NE(wire.find("\rT="), std::string::npos) << wire;
}

}  // namespace
