// A wait of the platform's own that a stop interrupts (here the wait for CTS and DSR) is
// where the stop is answered, and it goes on afterwards with the time it had left: the
// time stopped does not count towards its time-out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/process/signals.h"
#include "platform/serial/modem_lines.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int TimeoutMs = 300;
constexpr auto StoppedFor = 600ms;  // twice the time-out
constexpr auto LinesOffAfterStop = 100ms;

enum Outcome { Asserted = 0, TimedOut = 2, NotAnswered = 3, Failed = 4 };

// The lines stay off until a while after the stop: the wait must outlast the stop.
int waitThroughAStop() {
    setpgid(0, 0);  // a job of its own, whose stop a parent in the session can see
    platform::SignalHandlers handlers;
    int answers = 0;
    platform::SignalHandlers::answerJobControlWith([&] {
        if (handlers.take().stop) {
            ++answers;
            platform::SignalHandlers::stopHere();
        }
    });
    bool raised = false;
    std::optional<Clock::time_point> continued;
    auto readLines = [&](platform::ModemLines& lines) {
        if (!raised) {
            raised = true;
            raise(SIGTSTP);  // noted now, answered in the wait's next sleep
        }
        if (answers > 0 && !continued) continued = Clock::now();
        const bool on = continued && Clock::now() - *continued > LinesOffAfterStop;
        lines = on ? platform::ModemLines::allAsserted() : platform::ModemLines{};
        return 0;
    };
    int error = 0;
    switch (platform::awaitCtsAndDsr(readLines, TimeoutMs, TimeoutMs, error)) {
        case platform::LineWait::Asserted: return answers == 1 ? Asserted : NotAnswered;
        case platform::LineWait::TimedOut: return answers == 1 ? TimedOut : NotAnswered;
        case platform::LineWait::Failed: break;
    }
    return Failed;
}

TEST(JobControl, AWaitThatAStopInterruptedGoesOnWithTheTimeItHadLeft) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(waitThroughAStop());

    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the stop was not made";
    std::this_thread::sleep_for(StoppedFor);
    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), Asserted)
        << "2: the time stopped counted towards the time-out; 3: the stop was not answered "
           "in the wait";
}

}  // namespace
