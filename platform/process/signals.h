// The program's signal handling. Every signal that would end the program by default is
// answered so that the terminal is given back first.
//
// - Termination requests: SIGTERM, SIGHUP, SIGINT, SIGQUIT, and the other signals that end a
//   program without a core dump (SIGALRM, the real-time signals, ...). The handler only
//   notes the request and writes a byte to a self-pipe, so that a wait in poll() wakes. The
//   program acts on it at its next look. A request stays noted for the rest of the run, so
//   every later wait ends at once, those on the way out included.
// - SIGWINCH (a resize) and SIGUSR1 (reopen the session log by its name, after a rotation)
//   are noted and announced the same way. SIGUSR2 is ignored, so that it cannot end the
//   console.
// - Job control: SIGTSTP (a stop, from a shell or a supervisor; Ctrl-Z is a plain key, as
//   the keys are raw) and SIGCONT (also after a SIGSTOP, which cannot be caught) are noted
//   and announced the same way. The program answers them in its normal flow: it gives the
//   terminal back, stops (stopHere) and takes the terminal again when continued. After a
//   SIGCONT alone, with no SIGTSTP before it, it redraws the whole screen.
// - Crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU,
//   SIGXFSZ): the handler restores the terminal with async-signal-safe calls only. The
//   signal then ends the program as it would have without the handler: a core dump, or a
//   sanitizer's report.
// - SIGPIPE is ignored: a write to a reader that has gone fails with EPIPE where it is made.
//
// A signal that was ignored when the program started stays ignored. The exceptions are
// SIGTERM and SIGHUP, which always end the program cleanly (AlwaysAnswered in signals.cpp
// says why), and SIGWINCH and SIGCONT, which are only watched for.
#pragma once

#include <poll.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string_view>

namespace platform {

// What the signals brought since the last look.
struct SignalNews {
    int termination = 0;  // the last termination request that came; 0 when none
    bool resized = false;
    bool stop = false;       // SIGTSTP came, and no SIGCONT after it
    bool continued = false;  // SIGCONT came
    bool reopenLog = false;  // SIGUSR1 came
};

// The steady clock, less the time the program spent stopped in stopHere(). Waits time out
// by it, so a wait that a stop interrupted goes on with the time it had left.
struct RunningClock {
    using duration = std::chrono::steady_clock::duration;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<RunningClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};

// Installs the handlers while it lives and puts the previous ones back when it dies. Only
// one may live at a time. Create it before the terminal is taken over, so that a signal
// during the take-over already gives the terminal back. Throws when the pipe cannot be made.
class SignalHandlers {
public:
    SignalHandlers();
    ~SignalHandlers();
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;

    // The self-pipe's read end: readable once a signal has come. emptyWake() empties it.
    int wakeDescriptor() const { return wakeRead_; }
    void emptyWake();

    // What came since the last take(). Makes no system call.
    SignalNews take();

    // Stops the program as SIGTSTP's default action does, and returns once it is continued.
    // The caller gives the terminal back before and takes it again after.
    static void stopHere();

    // Sets what pollUnlessTerminated calls when a stop or a continue comes. It runs in the
    // program's normal flow, and the wait then goes on. When empty, those waits leave the
    // stop or continue noted for the next take().
    static void answerJobControlWith(std::function<void()> answer);

    // Whether a termination request has come since the handlers were installed, taken or
    // not. Waits outside the program's own poll() ask it, so that they give up.
    static bool terminationRequested();

    // Sets the bytes a crash handler writes to the terminal and the modes it puts back on
    // standard input. Empty bytes write nothing; null modes restore none. At most 256 bytes
    // are kept.
    static void setCrashRestore(std::string_view bytes, const termios* modes);

    // From now on, the first termination request also points standard output at /dev/null.
    // Otherwise a terminal that has stopped taking output could hold the program in a
    // frame's write for good; this way that write ends at once. The terminal stays reachable
    // through terminalOutput(). A request that came before this call is answered at once.
    static void detachOutputOnTermination();
    // Whether a termination request has pointed standard output at /dev/null.
    static bool outputDetached();
    // Standard output as it was when the handlers were installed; -1 when it was closed.
    static int terminalOutput();

private:
    int wakeRead_ = -1;
};

// poll() that also returns -1 with EINTR once a termination request has come, before the
// call or during it. Other signals do not end it. A stop or a continue is answered (see
// answerJobControlWith) and the wait goes on; the time stopped does not count towards
// timeoutMs.
int pollUnlessTerminated(pollfd* entries, nfds_t count, int timeoutMs);

}  // namespace platform
