// The program's signal handling. Every signal whose default action would end the program
// is answered so that the terminal is given back first:
// - Termination requests (SIGTERM, SIGHUP, SIGINT, SIGQUIT, and the other signals that end
//   a program without a core dump: SIGALRM, the real-time signals, ...)
//   are only noted by their handlers and announced through a self-pipe, so that a wait in
//   poll() wakes for them; the program acts on them at its next look. A request stays noted
//   for the rest of the run, so that every later wait (those of the way out included) ends
//   at once.
// - Resizes (SIGWINCH) are noted and announced the same way, and so is SIGUSR1, which asks
//   for the session log to be opened again by its name (after a rotation). SIGUSR2 is
//   ignored: the console has no use for it, and it must not end the console.
// - Job control: a stop request (SIGTSTP, from a shell's job control or a supervisor; the
//   keys are raw, so Ctrl-Z is a key) and a continue (SIGCONT, also after a SIGSTOP, which
//   cannot be caught) are noted and announced the same way. The program answers them in
//   its normal flow, at its next look or in the wait it is in: it gives the terminal back,
//   stops (stopHere) and takes the terminal again once continued; after a continue alone
//   it draws the screen again, whole.
// - Crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU,
//   SIGXFSZ) put the terminal back with async-signal-safe calls only, then end the program
//   as they would have without these handlers (the default action, a core dump; or a
//   sanitizer's report).
// - SIGPIPE is ignored: a write to a reader that has gone fails with EPIPE where it is made.
// A signal that was ignored when the program started stays ignored: no handler is put over
// it, except over SIGTERM and SIGHUP, which always end the program cleanly (see
// AlwaysAnswered in signals.cpp for why).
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

// The steady clock without the time the program spent stopped by stopHere(), for the
// time-outs of waits: a wait that a stop interrupted goes on where it was, with the time
// it had left.
struct RunningClock {
    using duration = std::chrono::steady_clock::duration;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<RunningClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};

// Installs the handlers for as long as it lives, then puts the previous ones back; only
// one may live at a time. Install it before the terminal is taken over, so that a signal
// during the take-over already gives the terminal back.
class SignalHandlers {
public:
    SignalHandlers();
    ~SignalHandlers();
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;

    // Readable once a signal has come; emptyWake() empties it.
    int wakeDescriptor() const { return wakeRead_; }
    void emptyWake();

    // What came since the last take(), without a system call.
    SignalNews take();

    // Stops the program as SIGTSTP's default action does, and returns once it is
    // continued. The caller has given the terminal back first and takes it again after.
    static void stopHere();

    // What answers a stop or a continue in the waits that do not sleep in the program's
    // own poll() (pollUnlessTerminated): called there, in the program's normal flow, as
    // soon as one comes; the wait then goes on. Empty: those waits leave them noted.
    static void answerJobControlWith(std::function<void()> answer);

    // Whether a termination request has come since the handlers were installed, taken or
    // not; for the waits that do not sleep in the program's own poll(), so that they give up.
    static bool terminationRequested();

    // What a crash handler writes to the terminal and the terminal modes it puts back on
    // standard input (none when `modes` is null). Empty bytes and null modes: nothing.
    static void setCrashRestore(std::string_view bytes, const termios* modes);

    // From now on the first termination request also points standard output at /dev/null.
    // A terminal that has stopped taking output would otherwise hold the program in a write
    // of a frame for good; this way that write ends at once. The terminal
    // itself stays reachable through terminalOutput().
    static void detachOutputOnTermination();
    // Whether a termination request has pointed standard output at /dev/null.
    static bool outputDetached();
    // Standard output as it was when the handlers were installed; -1 when it was closed.
    static int terminalOutput();

private:
    int wakeRead_ = -1;
};

// poll() that also ends, with -1 and EINTR, once a termination request has come: one that
// came before the call ends it at once, one that comes during it ends it when it comes.
// A stop or a continue is answered (see answerJobControlWith) and the wait goes on; the
// time stopped does not count towards timeoutMs.
int pollUnlessTerminated(pollfd* entries, nfds_t count, int timeoutMs);

}  // namespace platform
