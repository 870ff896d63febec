// The program's signal handling. Termination requests (SIGTERM, SIGHUP, SIGINT) and
// resizes (SIGWINCH) are only noted by their handlers and announced through a self-pipe,
// so that a wait in poll() wakes for them; the program acts on them at its next look.
// Crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) put the terminal back with
// async-signal-safe calls only, then go on as they would have without these handlers
// (the default action, a core dump; or a sanitizer's report).
#pragma once

#include <termios.h>

#include <string_view>

namespace platform {

// What the signals brought since the last look.
struct SignalNews {
    int termination = 0;  // the last of SIGTERM, SIGHUP, SIGINT that came; 0 when none
    bool resized = false;
};

// Installs the handlers for as long as it lives, then puts the previous ones back; only
// one may live at a time. Install it before the terminal library starts, which then
// leaves these signals to us.
class SignalHandlers {
public:
    SignalHandlers();
    ~SignalHandlers();
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;

    // Readable once a signal has come; take() empties it.
    int wakeDescriptor() const { return wakeRead_; }

    SignalNews take();

    // Whether a termination request came that nobody has taken yet; for the waits that
    // cannot sleep in poll() (the modem lines), so that they give up early.
    static bool terminationPending();

    // What a crash handler writes to standard output and the terminal modes it puts back
    // on standard input (none when `modes` is null). Empty bytes and null modes: nothing.
    static void setCrashRestore(std::string_view bytes, const termios* modes);

private:
    int wakeRead_ = -1;
};

}  // namespace platform
