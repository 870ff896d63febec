#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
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

// Whoever handled a signal before us (the default action, or a sanitizer's report).
constexpr int HandledSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGSEGV,
                                  SIGBUS,  SIGFPE, SIGILL, SIGABRT};
struct sigaction previousActions[std::size(HandledSignals)];

void restorePrevious(int signal) {
    for (std::size_t i = 0; i < std::size(HandledSignals); ++i) {
        if (HandledSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
    }
}

void onCrash(int signal, siginfo_t* info, void*) {
    std::size_t length = crashRestoreLength.load();
    for (std::size_t done = 0; done < length;) {
        ssize_t written = write(STDOUT_FILENO, crashRestoreBytes + done, length - done);
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    if (crashRestoreHasModes.load()) tcsetattr(STDIN_FILENO, TCSANOW, &crashRestoreModes);
    // The signal then goes where it would have gone without us. A fault comes back by
    // itself when the faulting instruction runs again; a sent signal is sent again,
    // to arrive once this handler has returned.
    restorePrevious(signal);
    if (info == nullptr || info->si_code <= 0) raise(signal);
}

void install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait in poll() returns at once.
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

void installCrashHandler(int signal) {
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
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
    for (std::size_t i = 0; i < std::size(HandledSignals); ++i) {
        sigaction(HandledSignals[i], nullptr, &previousActions[i]);
    }
    for (int signal : TerminationSignals) install(signal, onTermination);
    install(SIGWINCH, onResize);
    for (int signal : CrashSignals) installCrashHandler(signal);
}

SignalHandlers::~SignalHandlers() {
    for (int signal : HandledSignals) restorePrevious(signal);
    setCrashRestore({}, nullptr);
    close(wakeRead_);
    close(wakeWrite);
    wakeWrite = -1;
}

bool SignalHandlers::terminationPending() { return pendingTermination.load() != 0; }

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
