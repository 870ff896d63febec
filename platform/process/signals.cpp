#include "platform/process/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/files/write_all.h"

namespace platform {

namespace {

// The state the handlers share with the program. Kept to what signal handling needs.
std::atomic<int> pendingTermination{0};
std::atomic<bool> terminationCame{false};
std::atomic<int> pendingResize{0};
std::atomic<bool> pendingStop{false};
std::atomic<bool> pendingContinue{false};
std::atomic<bool> pendingReopen{false};
int wakeWrite = -1;

// Written only by the program itself, around its own stops.
std::atomic<std::chrono::steady_clock::rep> timeStopped{0};
std::function<void()> jobControlAnswer;

constexpr std::size_t CrashRestoreCapacity = 256;
char crashRestoreBytes[CrashRestoreCapacity];
std::atomic<std::size_t> crashRestoreLength{0};
termios crashRestoreModes{};
std::atomic<bool> crashRestoreHasModes{false};

// A copy of standard output as it was at install, and /dev/null to put in its place when a
// termination request comes.
int terminalCopy = -1;
int nullOutput = -1;
std::atomic<bool> detachArmed{false};
std::atomic<bool> detached{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<std::size_t>::is_always_lock_free);

// The signals whose default action ends the program without a core dump. The real-time
// signals are added at run time, when their numbers are known. SIGUSR1 and SIGUSR2 are not
// requests to end: SIGUSR1 reopens the log, SIGUSR2 is ignored.
constexpr int TerminationSignals[] = {SIGTERM,   SIGHUP,  SIGINT, SIGQUIT, SIGALRM,
                                      SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSTKFLT};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE,  SIGILL, SIGABRT,
                                SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};
// Answered even when they came ignored. The console holds a serial port (DTR up, a lock
// file) and the operator's terminal. SIGTERM (at shutdown, or from a supervisor) and the
// terminal's hang-up must end it with both given back. Ignoring them would leave it
// running, unreachable, until SIGKILL. Other signals that came ignored stay ignored, as
// whoever started the program meant (SIGWINCH and SIGCONT aside, which are only watched
// for): SIGINT and SIGQUIT for a background job of a shell without job control, SIGXFSZ for
// a writer that wants EFBIG.
constexpr int AlwaysAnswered[] = {SIGTERM, SIGHUP};

sigset_t terminationSet;
sigset_t jobControlSet;  // SIGTSTP, when it is answered, and SIGCONT

// What handled each signal before us (the default action, or a sanitizer's report).
struct sigaction previousActions[NSIG];
bool replaced[NSIG];

void wake() {
    char byte = 0;
    [[maybe_unused]] ssize_t written = write(wakeWrite, &byte, 1);  // a full pipe wakes anyway
}

void onTermination(int signal) {
    int saved = errno;
    pendingTermination.store(signal);
    terminationCame.store(true);
    if (detachArmed.load() && !detached.exchange(true)) dup2(nullOutput, STDOUT_FILENO);
    wake();
    errno = saved;
}

void onResize(int) {
    int saved = errno;
    pendingResize.store(1);
    wake();
    errno = saved;
}

void onStop(int) {
    int saved = errno;
    pendingStop.store(true);
    wake();
    errno = saved;
}

void onReopen(int) {
    int saved = errno;
    pendingReopen.store(true);
    wake();
    errno = saved;
}

// A continue calls off a stop that was noted and not yet made, as the kernel drops pending
// stop signals when SIGCONT comes.
void onContinue(int) {
    int saved = errno;
    pendingStop.store(false);
    pendingContinue.store(true);
    wake();
    errno = saved;
}

bool jobControlNoted() {
    return pendingStop.load() || pendingContinue.load();
}

void restorePrevious(int signal) {
    if (signal > 0 && signal < NSIG && replaced[signal]) {
        sigaction(signal, &previousActions[signal], nullptr);
        replaced[signal] = false;
    }
}

// Sets what a crash signal does once the terminal is back: the handler that was there
// before ours (a sanitizer's report), else the default action. Never an ignore, so the
// program ends either way.
void restoreEnding(int signal) {
    const struct sigaction& previous = previousActions[signal];
    const bool ownHandler = previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN;
    if (ownHandler) {
        sigaction(signal, &previous, nullptr);
    } else {
        struct sigaction ending {};
        ending.sa_handler = SIG_DFL;
        sigemptyset(&ending.sa_mask);
        sigaction(signal, &ending, nullptr);
    }
    replaced[signal] = false;
}

bool cameIgnored(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == SIG_IGN;
}

bool alwaysAnswered(int signal) {
    return std::find(std::begin(AlwaysAnswered), std::end(AlwaysAnswered), signal) !=
           std::end(AlwaysAnswered);
}

// Faults that come back by themselves when the faulting instruction runs again.
bool recurs(int signal, const siginfo_t* info) {
    bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
    return fault && info != nullptr && info->si_code > 0;
}

void onCrash(int signal, siginfo_t* info, void*) {
    const int output = terminalCopy >= 0 ? terminalCopy : STDOUT_FILENO;
    writeAll(output, std::string_view(crashRestoreBytes, crashRestoreLength.load()));
    if (crashRestoreHasModes.load()) tcsetattr(STDIN_FILENO, TCSANOW, &crashRestoreModes);
    // Then the signal ends the program as it would have without us. A fault comes back by
    // itself when the instruction runs again; any other signal is raised again and arrives
    // once this handler has returned.
    restoreEnding(signal);
    if (!recurs(signal, info)) raise(signal);
}

void install(int signal, struct sigaction& action) {
    if (sigaction(signal, &action, &previousActions[signal]) == 0) replaced[signal] = true;
}

void installHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART, so that a wait in poll() returns at once.
    action.sa_flags = 0;
    install(signal, action);
}

void installCrashHandler(int signal) {
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    install(signal, action);
}

template <typename Action>
void forEachTerminationSignal(Action action) {
    for (int signal : TerminationSignals) action(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) action(signal);
}

void closeIfOpen(int& descriptor) {
    if (descriptor >= 0) close(descriptor);
    descriptor = -1;
}

}  // namespace

SignalHandlers::SignalHandlers() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    wakeRead_ = ends[0];
    wakeWrite = ends[1];
    terminalCopy = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    nullOutput = open("/dev/null", O_WRONLY | O_CLOEXEC);
    detachArmed.store(false);
    detached.store(false);
    pendingTermination.store(0);
    terminationCame.store(false);
    pendingResize.store(0);
    sigemptyset(&terminationSet);
    forEachTerminationSignal([](int signal) {
        if (cameIgnored(signal) && !alwaysAnswered(signal)) return;
        sigaddset(&terminationSet, signal);
        installHandler(signal, onTermination);
    });
    installHandler(SIGWINCH, onResize);
    // SIGCONT continues the program whatever its handler does. It is watched for even when
    // it came ignored, since the screen may have been written on while the program was
    // stopped.
    pendingStop.store(false);
    pendingContinue.store(false);
    sigemptyset(&jobControlSet);
    if (!cameIgnored(SIGTSTP)) {
        sigaddset(&jobControlSet, SIGTSTP);
        installHandler(SIGTSTP, onStop);
    }
    sigaddset(&jobControlSet, SIGCONT);
    installHandler(SIGCONT, onContinue);
    installHandler(SIGPIPE, SIG_IGN);
    pendingReopen.store(false);
    if (!cameIgnored(SIGUSR1)) installHandler(SIGUSR1, onReopen);
    installHandler(SIGUSR2, SIG_IGN);
    for (int signal : CrashSignals) {
        if (!cameIgnored(signal)) installCrashHandler(signal);
    }
}

SignalHandlers::~SignalHandlers() {
    for (int signal = 1; signal < NSIG; ++signal) restorePrevious(signal);
    // A request these handlers noted is forgotten with them: no later wait ends on it.
    pendingTermination.store(0);
    terminationCame.store(false);
    jobControlAnswer = nullptr;
    setCrashRestore({}, nullptr);
    detachArmed.store(false);
    if (detached.exchange(false) && terminalCopy >= 0) dup2(terminalCopy, STDOUT_FILENO);
    sigemptyset(&terminationSet);
    closeIfOpen(terminalCopy);
    closeIfOpen(nullOutput);
    close(wakeRead_);
    closeIfOpen(wakeWrite);
}

bool SignalHandlers::terminationRequested() {
    return terminationCame.load();
}

void SignalHandlers::emptyWake() {
    char drain[64];
    while (read(wakeRead_, drain, sizeof drain) > 0) {
    }
}

SignalNews SignalHandlers::take() {
    // Each flag is loaded before it is exchanged, so that a look with nothing new costs only
    // plain loads.
    SignalNews news;
    if (pendingTermination.load(std::memory_order_relaxed) != 0)
        news.termination = pendingTermination.exchange(0);
    if (pendingResize.load(std::memory_order_relaxed) != 0)
        news.resized = pendingResize.exchange(0) != 0;
    if (pendingContinue.load(std::memory_order_relaxed))
        news.continued = pendingContinue.exchange(false);
    if (pendingStop.load(std::memory_order_relaxed)) news.stop = pendingStop.exchange(false);
    if (pendingReopen.load(std::memory_order_relaxed))
        news.reopenLog = pendingReopen.exchange(false);
    return news;
}

void SignalHandlers::stopHere() {
    struct sigaction ours {};
    struct sigaction stopping {};
    stopping.sa_handler = SIG_DFL;
    sigemptyset(&stopping.sa_mask);
    if (sigaction(SIGTSTP, &stopping, &ours) != 0) return;
    sigset_t stop;
    sigset_t previous;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, &previous);
    const auto before = std::chrono::steady_clock::now();
    // Stops here until SIGCONT. In an orphaned process group, where nobody could continue
    // the program, the kernel drops the signal and the program goes straight on.
    raise(SIGTSTP);
    timeStopped.fetch_add((std::chrono::steady_clock::now() - before).count());
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
    pendingContinue.store(false);  // this stop's own continue: the caller answers it
}

void SignalHandlers::answerJobControlWith(std::function<void()> answer) {
    jobControlAnswer = std::move(answer);
}

RunningClock::time_point RunningClock::now() noexcept {
    const auto running = std::chrono::steady_clock::now().time_since_epoch() -
                         std::chrono::steady_clock::duration(timeStopped.load());
    return time_point(running);
}

void SignalHandlers::setCrashRestore(std::string_view bytes, const termios* modes) {
    // Disarm first, so that a crash meanwhile never writes half-copied bytes.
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

void SignalHandlers::detachOutputOnTermination() {
    if (nullOutput < 0 || terminalCopy < 0) return;
    detachArmed.store(true);
    // A request that came before this call is answered now.
    if (terminationCame.load() && !detached.exchange(true)) dup2(nullOutput, STDOUT_FILENO);
}

bool SignalHandlers::outputDetached() {
    return detached.load();
}

int SignalHandlers::terminalOutput() {
    return terminalCopy;
}

int pollUnlessTerminated(pollfd* entries, nfds_t count, int timeoutMs) {
    // RunningClock leaves out the time stopped: after a stop the wait goes on where it was.
    using Clock = RunningClock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        // The termination signals, and the job control ones when they are answered here, are
        // blocked until ppoll() unblocks them atomically. So a signal that comes between the
        // look at the flags and the sleep still ends the sleep.
        sigset_t held = terminationSet;
        const bool answering = static_cast<bool>(jobControlAnswer);
        if (answering) sigorset(&held, &held, &jobControlSet);
        sigset_t previous;
        sigprocmask(SIG_BLOCK, &held, &previous);
        int result = -1;
        bool answer = false;
        if (terminationCame.load()) {
            errno = EINTR;
        } else if (answering && jobControlNoted()) {
            answer = true;
        } else if (timeoutMs < 0) {
            result = ppoll(entries, count, nullptr, &previous);
        } else {
            auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
            auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
            auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
            timespec timeout{static_cast<time_t>(seconds.count()),
                             static_cast<long>(nanoseconds.count())};
            result = ppoll(entries, count, &timeout, &previous);
        }
        const int saved = errno;
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        errno = saved;
        // A stop or a continue is answered at once and the wait goes on. Another signal (a
        // resize) does not end the wait either.
        if (answer) {
            jobControlAnswer();
            continue;
        }
        if (result < 0 && errno == EINTR && !terminationCame.load()) continue;
        return result;
    }
}

}  // namespace platform
