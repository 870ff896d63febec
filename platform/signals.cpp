#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform {

namespace {

// What the handlers share with the program: no more than signal handling needs.
std::atomic<int> pendingTermination{0};
std::atomic<int> pendingResize{0};
int wakeWrite = -1;

constexpr std::size_t CrashRestoreCapacity = 256;
char crashRestoreBytes[CrashRestoreCapacity];
std::atomic<std::size_t> crashRestoreLength{0};
termios crashRestoreModes{};
std::atomic<bool> crashRestoreHasModes{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<std::size_t>::is_always_lock_free);

constexpr int TerminationSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void wake() {
    int saved = errno;
    char byte = 0;
    [[maybe_unused]] ssize_t written = write(wakeWrite, &byte, 1);  // a full pipe wakes anyway
    errno = saved;
}

void onTermination(int signal) {
    pendingTermination.store(signal);
    wake();
}

void onResize(int) {
    pendingResize.store(1);
    wake();
}

void onCrash(int signal) {
    std::size_t length = crashRestoreLength.load();
    for (std::size_t done = 0; done < length;) {
        ssize_t written = write(STDOUT_FILENO, crashRestoreBytes + done, length - done);
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    if (crashRestoreHasModes.load()) tcsetattr(STDIN_FILENO, TCSANOW, &crashRestoreModes);
    // The handler was installed to reset itself and not to block its signal: this
    // raise takes the default action at once.
    raise(signal);
}

void install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

void restoreDefault(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}  // namespace

SignalHandlers::SignalHandlers() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    wakeRead_ = ends[0];
    wakeWrite = ends[1];
    pendingTermination.store(0);
    pendingResize.store(0);
    // No SA_RESTART: a wait in poll() returns at once.
    for (int signal : TerminationSignals) install(signal, onTermination, 0);
    install(SIGWINCH, onResize, 0);
    for (int signal : CrashSignals) install(signal, onCrash, SA_RESETHAND | SA_NODEFER);
}

SignalHandlers::~SignalHandlers() {
    for (int signal : TerminationSignals) restoreDefault(signal);
    for (int signal : CrashSignals) restoreDefault(signal);
    restoreDefault(SIGWINCH);
    setCrashRestore({}, nullptr);
    close(wakeRead_);
    close(wakeWrite);
    wakeWrite = -1;
}

SignalNews SignalHandlers::take() {
    char drain[64];
    while (read(wakeRead_, drain, sizeof drain) > 0) {
    }
    SignalNews news;
    news.termination = pendingTermination.exchange(0);
    news.resized = pendingResize.exchange(0) != 0;
    return news;
}

void SignalHandlers::setCrashRestore(std::string_view bytes, const termios* modes) {
    // Disarm first, so that a crash meanwhile never writes half-changed bytes.
    crashRestoreLength.store(0);
    crashRestoreHasModes.store(false);
    std::size_t length = std::min(bytes.size(), CrashRestoreCapacity);
    if (length > 0) std::memcpy(crashRestoreBytes, bytes.data(), length);
    if (modes) {
        crashRestoreModes = *modes;
        crashRestoreHasModes.store(true);
    }
    crashRestoreLength.store(length);
}

}  // namespace platform
