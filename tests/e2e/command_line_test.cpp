// The program as an admin meets it: its options answered in a terminal without the
// full screen, and the console started and quit there. The program is the build's, or
// the one named by KORVEX_PROGRAM (the installed one, when the package is checked).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
        "; usage: korvex [--com1 PATH] [--com2 PATH] [--log FILE | --help | --version | "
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
         "Usage: korvex [--com1 PATH] [--com2 PATH] [--log FILE | --help | --version | "
         "--ports]\r\n",
         "\r\n  --ports "},
        {{"-h"},
         0,
         "Usage: korvex [--com1 PATH] [--com2 PATH] [--log FILE | --help | --version | "
         "--ports]\r\n",
         "\r\n  -h, --help "},
        {{"--ports"}, 0, "COM1: opens ", "\r\nCOM2: opens COM2 in this directory\r\n"},
        {{"--ports", "--com2=/dev/tty"},
         0,
         "COM1: opens ",
         "\r\nCOM2: opens /dev/tty (given by --com2)\r\n"
         "  device:  the terminal this program runs in\r\n"
         "  verdict: not usable: it is this terminal\r\n"},
        {{"--port", "COM1"}, 2, "korvex: unexpected argument '--port'" + Usage, ""},
        {{"--com1"}, 2, "korvex: option '--com1' needs a device path" + Usage, ""},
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
        EXPECT_EQ(session.waitForExit(), c.status) << c.arguments.back();
        EXPECT_EQ(session.output.rfind(c.begins, 0), 0u) << session.output;
        EXPECT_NE(session.output.find(c.holds), std::string::npos) << session.output;
        // Plain text only: no alternate screen, no colour, no cursor moves.
        EXPECT_EQ(session.output.find('\x1b'), std::string::npos) << c.arguments.back();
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

// A line given with --com2, beside the COM2 link of the directory: the report calls it
// usable and the console opens it, and a device that is no terminal is refused by both.
TEST_F(KorvexProgram, OpensThePortGivenWithCom2AndItsReportAgrees) {
    e2e::ControllerLine given("line");
    const std::string device = std::filesystem::read_symlink("line").string();
    {
        TerminalSession ports(programUnderTest(), e2e::Launch{{"--ports", "--com2", device}, {}},
                              25, 80);
        EXPECT_EQ(ports.waitForExit(), 0);
        const std::string report = "COM2: opens " + device +
                                   " (given by --com2)\r\n"
                                   "  device:  present\r\n";
        EXPECT_NE(ports.output.find(report), std::string::npos) << ports.output;
        EXPECT_NE(ports.output.find("  verdict: usable\r\nSerial devices on this machine:"),
                  std::string::npos)
            << ports.output;
    }
    {
        TerminalSession session(programUnderTest(), e2e::Launch{{"--com2", device}, {}}, 25, 80);
        ASSERT_NO_FATAL_FAILURE(e2e::passStartUp(session));
        EXPECT_EQ(given.received().rfind("\r\rD=", 0), 0u) << given.received();
        EXPECT_EQ(controller.received(), "") << "the COM2 link here is not the port";
        ASSERT_NO_FATAL_FAILURE(e2e::quitFromTheMenu(session));
        EXPECT_EQ(session.waitForExit(), 0);
    }
    {
        TerminalSession ports(programUnderTest(),
                              e2e::Launch{{"--ports", "--com2", "/dev/null"}, {}}, 25, 80);
        ports.waitForExit();
        EXPECT_NE(ports.output.find("  verdict: not usable: it is a device but no terminal, so "
                                    "no serial port\r\n"),
                  std::string::npos)
            << ports.output;
        TerminalSession session(programUnderTest(), e2e::Launch{{"--com2=/dev/null"}, {}}, 25, 80);
        ASSERT_NO_FATAL_FAILURE(e2e::confirmThePortDialog(session));
        EXPECT_TRUE(session.waitForText("ERROR NUMBER  68.. press any key to continue"))
            << session.screenText();
    }
}

}  // namespace
