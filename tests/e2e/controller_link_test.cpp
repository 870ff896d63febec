// The real program against the controller simulator on its COM2 link: a line that the
// controller's side hangs up, and an instruction file stepped through to the controller.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/cpu_use.h"
#include "tests/e2e/start_up.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/fake_platform.h"
#include "tests/support/simulator_process.h"

namespace {

using e2e::PortQuestion;
using e2e::PortQuestionRow;
using e2e::TerminalSession;
using e2e::ticksWhileWaiting;
using support::SimulatorProcess;

constexpr int PromptRow = 25;
constexpr int DividerColumn = 51;              // by default
constexpr int PaneColumn = DividerColumn + 2;  // where replies begin

// What the start-up puts on the wire: the wake-up, the date and the time.
const std::string StartUpBytes = R"(\r\rD=\d\d/\d\d/\d\d\rT=\d\d:\d\d\.\d\d\r)";

std::string readFile(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The bytes with CR and LF made visible, for failure messages.
std::string visible(std::string bytes) {
    bytes = std::regex_replace(bytes, std::regex("\r"), "<CR>");
    return std::regex_replace(bytes, std::regex("\n"), "<LF>");
}

// The text of a row from `first` to `last` column, trailing blanks removed.
std::string columns(const TerminalSession& session, int row, int first, int last) {
    std::string text;
    for (int column = first; column <= last; ++column) {
        VTermScreenCell cell = session.cell(row, column);
        text += cell.chars[0] == 0 ? std::string(" ") : e2e::utf8(cell.chars[0]);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The replies to the file's lines in the receive pane, from the top row down. The
// start-up's replies ("OK") show on whichever page is active when they come.
std::vector<std::string> acknowledgements(const TerminalSession& session) {
    std::vector<std::string> lines;
    for (int row = 2; row <= 24; ++row) {
        std::string text = columns(session, row, PaneColumn, 80);
        if (text != "OK" && !text.empty()) lines.push_back(text);
    }
    return lines;
}

// The first work-area row from `top` on whose part left of the divider is `text`, or 0.
int rowOfLeftText(const TerminalSession& session, std::string_view text, int top = 2) {
    for (int row = top; row <= 24; ++row) {
        if (columns(session, row, 1, DividerColumn - 1) == text) return row;
    }
    return 0;
}

// The page as the restart leaves it: the port question and the divider, nothing else.
bool onlyThePortQuestionShows(const TerminalSession& session) {
    for (int row = 1; row <= PromptRow; ++row) {
        std::string left = columns(session, row, 1, DividerColumn - 1);
        if (left != (row == PortQuestionRow ? PortQuestion : "")) return false;
        if (!columns(session, row, DividerColumn + 1, 80).empty()) return false;
    }
    return true;
}

class KorvexOnTheSimulator : public testing::Test {
protected:
    support::TempDirectory directory;
};

struct HangUp {
    const char* name;
    bool reconnect;  // the simulator offers a fresh line under COM2 after it
};

void PrintTo(const HangUp& hangUp, std::ostream* out) {
    *out << hangUp.name;
}

class KorvexWhenTheLineIsHungUp : public KorvexOnTheSimulator,
                                  public testing::WithParamInterface<HangUp> {};

// Instruction 5 is the first after the start-up's four (wake-up 1 and 2, date, time): the
// simulator hangs up once the program has read its answer, and the program then reads the
// end of the line, a device fault that restarts the system.
TEST_P(KorvexWhenTheLineIsHungUp, ReportsTheFaultRestartsAndWaitsIdle) {
    std::vector<std::string> arguments = {"--port", "COM2",  "--quiet", "--hangup-after",
                                          "5",      "--log", "wire.log"};
    if (GetParam().reconnect) arguments.emplace_back("--reconnect");
    SimulatorProcess simulator(arguments);
    ASSERT_TRUE(simulator.awaitLink("COM2", e2e::Patience)) << readFile("sim.err");
    TerminalSession session(KORVEX_BINARY, 25, 80);
    ASSERT_NO_FATAL_FAILURE(passStartUp(session));

    session.type("t");
    ASSERT_TRUE(session.waitUntil([&] { return rowStartsWith(session, 1, "    <Alt>Repeat"); }))
        << session.screenText();
    session.type("move 10\r");
    constexpr std::string_view Fault = "device I/O error.. press any key to continue";
    ASSERT_TRUE(session.waitUntil([&] { return session.row(PromptRow) == Fault; }))
        << session.screenText();
    EXPECT_TRUE(std::regex_match(readFile("wire.log"), std::regex(StartUpBytes + R"(MOVE 10\r)")))
        << visible(readFile("wire.log"));

    // Any key restarts: the pages are cleared and the port dialog asks again.
    session.type("x");
    ASSERT_TRUE(session.waitUntil([&] { return onlyThePortQuestionShows(session); }))
        << session.screenText();

    // While the dialog waits for its answer the program sleeps: a tick or two at most.
    EXPECT_LE(ticksWhileWaiting(session), 2);

    if (!GetParam().reconnect) return;
    // The restarted system reaches the fresh line: its own wake-up and clock commands.
    ASSERT_NO_FATAL_FAILURE(passStartUp(session));
    const std::regex twice(StartUpBytes + R"(MOVE 10\r)" + StartUpBytes);
    EXPECT_TRUE(session.waitUntil([&] { return std::regex_match(readFile("wire.log"), twice); }))
        << visible(readFile("wire.log"));
    EXPECT_LE(ticksWhileWaiting(session), 2);
}

INSTANTIATE_TEST_SUITE_P(Simulator, KorvexWhenTheLineIsHungUp,
                         testing::Values(HangUp{"ThenGone", false},
                                         HangUp{"ThenReconnected", true}),
                         [](const testing::TestParamInfo<HangUp>& tested) {
                             return std::string(tested.param.name);
                         });

TEST_F(KorvexOnTheSimulator, FileModeSendsTheLinesEndedByCrAndShowsTheReplies) {
    directory.write("moves.txt", "MOVE 10\r\nSPEED 5\r\nGO\r\n");
    SimulatorProcess simulator({"--port", "COM2", "--quiet", "--log", "wire.log", "--reply", "OK",
                                "--reply", "OK", "--reply", "OK", "--reply", "OK", "--reply",
                                "ACK MOVE", "--reply", "ACK SPEED", "--reply", "ACK GO"});
    ASSERT_TRUE(simulator.awaitLink("COM2", e2e::Patience)) << readFile("sim.err");
    TerminalSession session(KORVEX_BINARY, 25, 80);
    ASSERT_NO_FATAL_FAILURE(passStartUp(session));

    session.type("f");
    ASSERT_TRUE(session.waitUntil([&] { return rowStartsWith(session, 1, "    Open"); }))
        << session.screenText();
    session.type("o");
    ASSERT_TRUE(session.waitUntil([&] {
        return rowStartsWith(session, PromptRow, " Open file ->");
    })) << session.screenText();
    session.type("moves.txt\r");  // found whatever the case it is typed in
    ASSERT_TRUE(session.waitUntil([&] {
        return rowOfLeftText(session, " 1  MOVE 10") > 0 && session.row(PromptRow) == " MOVES.TXT";
    })) << session.screenText();

    // The run sends each line shown and shows the next; it stops at the end of the file
    // with the last line shown and not yet sent. The replies that came meanwhile show
    // once the run is over, right of the divider.
    session.type("g");
    const std::vector<std::string> firstReplies = {"ACK MOVE", "ACK SPEED"};
    ASSERT_TRUE(session.waitUntil([&] {
        const int lastShown = rowOfLeftText(session, " 3  GO");
        return lastShown > 0 && rowOfLeftText(session, " 2  SPEED 5") == lastShown - 1 &&
               acknowledgements(session) == firstReplies;
    })) << session.screenText();
    const std::regex firstTwo(StartUpBytes + R"(MOVE 10\rSPEED 5\r)");
    EXPECT_TRUE(session.waitUntil([&] { return std::regex_match(readFile("wire.log"), firstTwo); }))
        << visible(readFile("wire.log"));

    // Enter sends it; at the end of the file the dialog then asks for the next file.
    session.type("\r");
    ASSERT_TRUE(session.waitUntil([&] {
        return rowStartsWith(session, PromptRow, " Open file -> MOVES.TXT");
    })) << session.screenText();
    const std::regex allThree(StartUpBytes + R"(MOVE 10\rSPEED 5\rGO\r)");
    EXPECT_TRUE(session.waitUntil([&] { return std::regex_match(readFile("wire.log"), allThree); }))
        << visible(readFile("wire.log"));

    // While the dialog asks, the last reply waits; Enter reopens the file from its first
    // line, sends nothing, and the reply shows below the others.
    session.type("\r");
    const std::vector<std::string> allReplies = {"ACK MOVE", "ACK SPEED", "ACK GO"};
    EXPECT_TRUE(session.waitUntil([&] {
        const int lastShown = rowOfLeftText(session, " 3  GO");
        return acknowledgements(session) == allReplies && lastShown > 0 &&
               rowOfLeftText(session, " 1  MOVE 10", lastShown + 1) > 0;
    })) << session.screenText();
    EXPECT_TRUE(std::regex_match(readFile("wire.log"), allThree)) << visible(readFile("wire.log"));
}

}  // namespace
