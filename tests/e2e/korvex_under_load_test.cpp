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

}  // namespace
