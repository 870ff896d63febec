// The real program under load: a flood of replies does not hold back an instruction typed
// meanwhile, and a termination request ends the program at once from every wait of a
// send, also while the terminal takes no output.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tests/e2e/start_up.h"
#include "tests/e2e/terminal_given_back.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/fake_platform.h"

namespace {

using e2e::ControllerLine;
using e2e::TerminalSession;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Far above what the program needs, far below the delays these tests guard against.
constexpr auto Moment = 3s;

void enterTerminalMode(TerminalSession& session) {
    ASSERT_NO_FATAL_FAILURE(passStartUp(session));
    session.type("t");
    ASSERT_TRUE(session.waitUntil([&] { return rowStartsWith(session, 1, "    <Alt>Repeat"); }))
        << session.screenText();
}

// The controller sends line feeds, as fast as the line takes them, for as long as it lives.
class Flood {
public:
    explicit Flood(ControllerLine& line)
        : sender_([this, &line] {
              const std::string feeds(4096, '\n');
              while (!stop_) {
                  line.say(feeds);
                  pollfd entry{line.descriptor(), POLLOUT, 0};
                  poll(&entry, 1, 10);
              }
          }) {}
    ~Flood() {
        stop_ = true;
        sender_.join();
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread sender_;
};

class KorvexUnderLoad : public testing::Test {
protected:
    support::TempDirectory directory;
    ControllerLine controller{"COM2"};
};

// Each line feed scrolls the work area, so the replies come faster than they can be shown.
TEST_F(KorvexUnderLoad, AnInstructionTypedDuringAFloodReachesTheWireAtOnce) {
    TerminalSession session(KORVEX_BINARY, 25, 80);
    ASSERT_NO_FATAL_FAILURE(enterTerminalMode(session));
    Flood flood(controller);
    // Long enough for the flood to be shown.
    session.waitUntil([start = Clock::now()] { return Clock::now() - start > 500ms; });

    const Clock::time_point typed = Clock::now();
    session.type("stop\r");
    EXPECT_TRUE(session.waitUntil([&] {
        return controller.received().find("STOP\r") != std::string::npos ||
               Clock::now() - typed > Moment;
    }));
    EXPECT_NE(controller.received().find("STOP\r"), std::string::npos)
        << "not on the wire " << Moment.count() << " s after Enter";
}

// Whether the program is in a write to its standard output (where a terminal that takes
// nothing holds it).
bool writingToTheTerminal(int pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    std::string number;
    std::string descriptor;
    file >> number >> descriptor;
    return number == std::to_string(SYS_write) && descriptor == "0x1";
}

struct HeldWait {
    const char* name;
    // Brings the program into the wait; the terminal is read afterwards when `reading`.
    std::function<void(TerminalSession&, ControllerLine&, const support::TempDirectory&)> enter;
    bool reading;
};

void PrintTo(const HeldWait& wait, std::ostream* out) {
    *out << wait.name;
}

// File mode sends a line of 1 MiB to a controller that reads nothing.
void sendALineTheControllerDoesNotTake(TerminalSession& session, ControllerLine& controller,
                                       const support::TempDirectory& directory) {
    directory.write("long.txt", std::string(1 << 20, 'X') + "\r\n");
    ASSERT_NO_FATAL_FAILURE(passStartUp(session));
    session.type("f");
    ASSERT_TRUE(session.waitUntil([&] { return rowStartsWith(session, 1, "    Open"); }));
    session.type("o");
    ASSERT_TRUE(session.waitUntil([&] { return rowStartsWith(session, 25, " Open file ->"); }));
    session.type("long.txt\r");
    ASSERT_TRUE(session.waitUntil([&] { return session.row(25) == " LONG.TXT"; }))
        << session.screenText();
    const std::size_t before = controller.unread();
    session.type("\r");
    // The line holds a few KiB of the 1 MiB: the send waits for it to take more.
    ASSERT_TRUE(session.waitUntil([&] { return controller.unread() > before + 2048; }));
}

// Replies stream while the terminal has stopped taking output, until the program is held
// in a write to it.
void floodATerminalThatTakesNothing(TerminalSession& session, ControllerLine& controller,
                                    const support::TempDirectory&) {
    ASSERT_NO_FATAL_FAILURE(enterTerminalMode(session));
    session.reading = false;
    int replies = 0;
    ASSERT_TRUE(session.waitUntil([&] {
        std::string batch;  // numbered on, so that every frame has something new to show
        for (int i = 0; i < 50; ++i) batch += "REPLY " + std::to_string(++replies) + "\r\n";
        controller.say(batch);
        return writingToTheTerminal(session.pid());
    }));
}

class KorvexEndedDuringAWait : public KorvexUnderLoad,
                               public testing::WithParamInterface<HeldWait> {};

TEST_P(KorvexEndedDuringAWait, EndsAtOnceWithTheTerminalGivenBack) {
    const HeldWait& wait = GetParam();
    TerminalSession session(KORVEX_BINARY, 25, 80);
    ASSERT_NO_FATAL_FAILURE(wait.enter(session, controller, directory));

    const Clock::time_point signalled = Clock::now();
    session.signal(SIGTERM);
    EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
    EXPECT_LT(Clock::now() - signalled, Moment);
    expectModesGivenBack(session);
    if (wait.reading) expectTerminalGivenBack(session);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, KorvexEndedDuringAWait,
    testing::Values(HeldWait{"ASendTheLineDoesNotTake", sendALineTheControllerDoesNotTake, true},
                    HeldWait{"AFrameTheTerminalDoesNotTake", floodATerminalThatTakesNothing,
                             false}),
    [](const testing::TestParamInfo<HeldWait>& tested) { return std::string(tested.param.name); });

// The end of a run: how the program is asked to end, at which baud rate.
struct RunEnd {
    const char* name;
    const char* baud;  // typed in the port dialog
    bool hangUp;       // the terminal hung up, else SIGTERM
};

void PrintTo(const RunEnd& end, std::ostream* out) {
    *out << end.name;
}

// Line `number` of the run's file: 100 characters, numbered so that each is known.
std::string runLine(int number) {
    std::string digits = std::to_string(number);
    return "MOVE " + std::string(95 - digits.size(), '0') + digits;
}

class KorvexEndedDuringARun : public KorvexUnderLoad, public testing::WithParamInterface<RunEnd> {};

// The controller stops reading during a "G" run, so that the program is held in the send
// of a line partly on the wire; then the program is asked to end, and the controller reads
// again. The line is finished: the wire holds only whole lines of the file, each ended by
// its CR, however the pieces of the send fell.
TEST_P(KorvexEndedDuringARun, TheLineBegunOnTheWireIsFinished) {
    const RunEnd& end = GetParam();
    std::string file;
    for (int number = 1; number <= 2000; ++number) file += runLine(number) + "\r\n";
    directory.write("lines.txt", file);
    TerminalSession session(KORVEX_BINARY, 25, 80);
    ASSERT_TRUE(session.waitForText(e2e::PortQuestion)) << session.screenText();
    session.type("\r");
    ASSERT_TRUE(session.waitForText(" ENTER BAUD RATE"));
    session.type(std::string(end.baud) + "\r");
    ASSERT_TRUE(session.waitForText(" <Enter> TO CONFIRM or ANYTHING ELSE TO REVIEW"));
    session.type("\r");
    ASSERT_TRUE(session.waitForText(" POWER-UP PX2950(S), PRESS RETURN"));
    session.type("\r");
    ASSERT_TRUE(session.waitForText(" press any key to continue .."));
    session.type("x");
    ASSERT_TRUE(session.waitUntil([&] { return rowStartsWith(session, 1, "    Terminal"); }));
    const std::size_t startUp = controller.received().size();  // the wake-up and the clock
    session.type("f");
    ASSERT_TRUE(session.waitUntil([&] { return rowStartsWith(session, 1, "    Open"); }));
    session.type("o");
    ASSERT_TRUE(session.waitUntil([&] { return rowStartsWith(session, 25, " Open file ->"); }));
    session.type("lines.txt\r");
    ASSERT_TRUE(session.waitUntil([&] { return session.row(25) == " LINES.TXT"; }));
    session.type("g");
    // The line is full once what it holds stops growing.
    std::size_t held = 0;
    ASSERT_TRUE(session.waitUntil([&] {
        const std::size_t now = controller.unread();
        const bool still = now > 2048 && now == held;
        held = now;
        if (!still)
            session.waitUntil([start = Clock::now()] { return Clock::now() - start > 100ms; });
        return still;
    }));
    if (end.hangUp) {
        session.hangUp();
    } else {
        session.signal(SIGTERM);
    }
    std::this_thread::sleep_for(150ms);  // the line takes nothing meanwhile
    std::atomic<bool> ended{false};
    std::thread reader([&] {
        while (!ended) {
            controller.received();
            std::this_thread::sleep_for(5ms);
        }
    });
    const int status = session.waitForExit();
    ended = true;
    reader.join();
    EXPECT_EQ(status, 128 + (end.hangUp ? SIGHUP : SIGTERM));
    const std::string wire = controller.received().substr(startUp);
    ASSERT_FALSE(wire.empty());
    EXPECT_EQ(wire.back(), '\r') << "the last line is cut: ..." << wire.substr(wire.size() - 60);
    int number = 0;
    for (std::size_t at = 0; at < wire.size();) {
        const std::size_t lineEnd = wire.find('\r', at);
        const std::string line = wire.substr(at, lineEnd - at);
        ASSERT_EQ(line, runLine(++number)) << "instruction " << number;
        if (lineEnd == std::string::npos) break;
        at = lineEnd + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, KorvexEndedDuringARun,
    testing::Values(RunEnd{"SigtermAt1200", "1200", false}, RunEnd{"HangUpAt1200", "1200", true},
                    RunEnd{"SigtermAt9600", "9600", false}, RunEnd{"HangUpAt9600", "9600", true}),
    [](const testing::TestParamInfo<RunEnd>& tested) { return std::string(tested.param.name); });

}  // namespace
