#include "platform/real_platform.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/keyboard/keyboard_charset.h"
#include "platform/ports/port_facts.h"
#include "platform/ports/port_verdict.h"
#include "platform/process/write_within.h"
#include "platform/serial/serial_device.h"

namespace platform {

namespace {

constexpr auto FrameInterval = std::chrono::milliseconds(20);
// How often, at most, the terminal is polled again between waits. During long work a key
// is seen within this time, and a run of short handling points does not make a system
// call each.
constexpr auto LookInterval = std::chrono::milliseconds(1);
// The most one look at the keys reads. The rest of a paste waits in the terminal for the
// next look, so replies and frames are not held up while megabytes are read.
constexpr std::size_t BytesPerLook = 16384;
// How long the way out waits for a terminal that has stopped taking output.
constexpr int RestoreWaitMs = 300;

constexpr std::size_t TerminalEntry = 0;
constexpr std::size_t WakeEntry = 1;

bool reported(const pollfd& entry) {
    return entry.revents != 0;  // readable, or hung up or failed: a read tells which
}

bool readableNow(int descriptor) {
    pollfd entry{descriptor, POLLIN, 0};
    return poll(&entry, 1, 0) > 0 && reported(entry);
}

// Rounded up, so that poll() never wakes just short of a deadline and spins.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return remaining.count() > 0 ? static_cast<int>(remaining.count()) : 0;
}

}  // namespace

RealPlatform::RealPlatform(PortPaths ports)
    : ports_(std::move(ports)), decoder_(localeKeyboardCharset()) {
    SignalHandlers::setCrashRestore(renderer_.restoreSequence(), &renderer_.originalModes());
    SignalHandlers::detachOutputOnTermination();
    SignalHandlers::answerJobControlWith([this] { takeSignals(); });
}

RealPlatform::~RealPlatform() {
    shutdown();
}

void RealPlatform::shutdown() {
    if (stopped_) return;
    stopped_ = true;
    SignalHandlers::answerJobControlWith(nullptr);
    SignalHandlers::setCrashRestore({}, nullptr);
    const bool givenBack = renderer_.suspended();  // ended while stopped: nothing to restore
    renderer_.stop();
    // Asked to end: the renderer's last output went to /dev/null, and the terminal gets
    // its restore straight, as far as it takes it in a moment.
    if (SignalHandlers::outputDetached() && !givenBack) {
        writeWithin(SignalHandlers::terminalOutput(), renderer_.restoreSequence(), RestoreWaitMs);
    }
}

void RealPlatform::takeKeys(const KeySink& deliver) {
    lookAgainIfStale();
    takeSignals();
    throwIfTerminated();
    feedTypedAhead(deliver);
    if (terminalReported_) readTerminal(deliver);
    expireEscTimer(deliver);
    throwIfTerminated();
}

bool RealPlatform::typingPaused() const {
    return Clock::now() - lastByte_ >= std::chrono::milliseconds(TypingPauseMs);
}

void RealPlatform::present(const TerminalFrame& frame) {
    takeSignals();                       // a resize that came is drawn for at once
    if (log_ != nullptr) log_->flush();  // what is shown is in the log first
    renderer_.draw(frame);
    lastFrame_ = Clock::now();
}

bool RealPlatform::frameDue() const {
    return Clock::now() - lastFrame_ >= FrameInterval;
}

void RealPlatform::wait(const SerialDevice* serial, bool frameHeld) {
    throwIfTerminated();
    if (log_ != nullptr) log_->flush();
    if (!typedAhead_.empty()) return;  // keys are waiting already
    pollfd entries[3] = {{STDIN_FILENO, POLLIN, 0}, {signals_.wakeDescriptor(), POLLIN, 0}};
    nfds_t count = 2;
    // While a frame that only shows replies is held back, new replies wait in the device
    // until the frame is due. They would not be seen sooner anyway, and the program wakes
    // once per frame, not once per byte. Replies already waiting (a flood) are taken now.
    const int port = serial != nullptr ? serial->waitDescriptor() : -1;
    if (port >= 0 && (!frameHeld || readableNow(port))) entries[count++] = {port, POLLIN, 0};
    if (poll(entries, count, timersDueInMs(frameHeld)) < 0) {
        // EINTR: a signal, looked at below; the terminal at the next wait.
        entries[TerminalEntry].revents = 0;
        entries[WakeEntry].revents = POLLIN;
    }
    noteLook(entries);
    justWoke_ = true;
    takeSignals();
    throwIfTerminated();
}

SerialStatus RealPlatform::openSerial(const SerialSettings& settings,
                                      std::unique_ptr<SerialDevice>& device) {
    return openSerialDevice(settings, ports_, device);
}

SerialPortFacts RealPlatform::serialPortFacts(int portNumber) {
    PortFacts facts = lookAtPort(portNumber, ports_);
    std::optional<PortHolder> holder;
    if (!facts.users.holders.empty()) holder = facts.users.holders.front();
    SerialPortFacts port{facts.path, facts.device, std::move(holder), {}};
    if (port.leadsTo.empty()) port.leadsTo = facts.linkTarget;
    if (port.leadsTo == port.path) port.leadsTo.clear();
    port.refusal = judgePort(facts).reason;
    return port;
}

LocalTime RealPlatform::localTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    LocalTime time;
    time.year = local.tm_year + 1900;
    time.month = local.tm_mon + 1;
    time.day = local.tm_mday;
    time.hour = local.tm_hour;
    time.minute = local.tm_min;
    time.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
    time.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
    return time;
}

FileStatus RealPlatform::syncFile(const FileHandle& file) {
    return syncToDisk(file);
}

// Polls the terminal and the self-pipe again when the last look found nothing and is
// older than LookInterval.
void RealPlatform::lookAgainIfStale() {
    // Right after a wait, the wait's own poll() result stands; no need to read the clock.
    if (std::exchange(justWoke_, false)) return;
    if (terminalReported_ || wakeReported_ || Clock::now() - lastLook_ < LookInterval) return;
    pollfd entries[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_.wakeDescriptor(), POLLIN, 0}};
    if (poll(entries, 2, 0) < 0) return;
    noteLook(entries);
}

void RealPlatform::noteLook(const pollfd* entries) {
    lastLook_ = Clock::now();
    terminalReported_ = reported(entries[TerminalEntry]);
    wakeReported_ = reported(entries[WakeEntry]);
}

// Feeds what the terminal has sent to the decoder, without waiting. It reads again while
// each read fills the buffer (a paste), and only once poll() finds more, up to
// BytesPerLook. The next look then reads on without asking poll() first.
void RealPlatform::readTerminal(const KeySink& deliver) {
    terminalReported_ = false;
    std::size_t taken = 0;
    for (bool more = true; more;) {
        unsigned char bytes[256];
        ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN) return;
            termination_ = SIGHUP;  // the terminal has gone away
            return;
        }
        if (count == 0) {
            termination_ = SIGHUP;
            return;
        }
        taken += static_cast<std::size_t>(count);
        more = static_cast<std::size_t>(count) == sizeof bytes && readableNow(STDIN_FILENO);
        if (more && taken >= BytesPerLook) {
            terminalReported_ = true;
            more = false;
        }
        feedTerminalBytes(bytes, static_cast<std::size_t>(count), deliver);
    }
}

void RealPlatform::feedTerminalBytes(const unsigned char* bytes, std::size_t count,
                                     const KeySink& deliver) {
    if (renderer_.showingNotice()) {
        dropTypedBlind(bytes, count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) decoder_.feed(bytes[i], deliver);
    lastByte_ = Clock::now();
}

// Keys typed while the size notice hides the screen are dropped, so they are not acted on
// unseen later. Only Ctrl-C counts: the notice offers it as the way out, and it ends the
// program as SIGINT does.
void RealPlatform::dropTypedBlind(const unsigned char* bytes, std::size_t count) {
    constexpr unsigned char CtrlC = 0x03;
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] == CtrlC) termination_ = SIGINT;
    }
}

void RealPlatform::expireEscTimer(const KeySink& deliver) {
    if (!decoder_.holding()) return;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastByte_);
    decoder_.timeout(static_cast<int>(elapsed.count()), deliver);
}

int RealPlatform::escTimerRemainingMs() const {
    return millisecondsUntil(lastByte_ + std::chrono::milliseconds(KeyDecoder::EscapeTimeoutMs));
}

int RealPlatform::frameDueInMs() const {
    return millisecondsUntil(lastFrame_ + FrameInterval);
}

// The first of the platform's timers to run out, for poll(): -1 when none runs.
int RealPlatform::timersDueInMs(bool frameHeld) const {
    int timeoutMs = -1;
    auto take = [&timeoutMs](int dueMs) {
        if (dueMs >= 0) timeoutMs = timeoutMs < 0 ? dueMs : std::min(timeoutMs, dueMs);
    };
    if (decoder_.holding()) take(escTimerRemainingMs());
    if (frameHeld) take(frameDueInMs());
    if (log_ != nullptr) take(log_->quietTimerRemainingMs());
    return timeoutMs;
}

// The self-pipe is emptied only when poll() found it readable. Reading which signals came
// needs no system call.
void RealPlatform::takeSignals() {
    if (wakeReported_) {
        signals_.emptyWake();
        wakeReported_ = false;
    }
    SignalNews news = signals_.take();
    if (news.termination != 0) termination_ = news.termination;
    if (news.reopenLog && log_ != nullptr) log_->reopen();
    if (news.resized) {
        renderer_.resize();
        SignalHandlers::setCrashRestore(renderer_.restoreSequence(), &renderer_.originalModes());
    }
    // Asked to end: the way out gives the terminal back, whatever else came.
    if (termination_ != 0 || stopped_) return;
    if (news.stop) {
        stopUntilContinued();
    } else if (news.continued) {
        renderer_.redraw();
        SignalHandlers::setCrashRestore(renderer_.restoreSequence(), &renderer_.originalModes());
    }
}

// Gives the terminal back and stops the program. Once continued, it takes the terminal
// again and redraws the whole screen, unless a request to end came meanwhile (a shell's
// kill of a stopped job sends SIGTERM, then SIGCONT); the terminal then stays the shell's.
void RealPlatform::stopUntilContinued() {
    keepTypedAhead();
    SignalHandlers::setCrashRestore({}, nullptr);
    renderer_.suspend();
    SignalHandlers::stopHere();
    if (SignalHandlers::terminationRequested()) return;
    renderer_.resume();
    SignalHandlers::setCrashRestore(renderer_.restoreSequence(), &renderer_.originalModes());
}

// Keys typed but not yet read would go to the shell once it has the terminal. They are
// read now, while the terminal is still raw, and handed on at the next look. Only what a
// look found readable is read, so no read here waits for more.
void RealPlatform::keepTypedAhead() {
    terminalReported_ = false;
    while (readableNow(STDIN_FILENO)) {
        char bytes[256];
        ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count <= 0) return;  // the next read finds the terminal gone again
        typedAhead_.append(bytes, static_cast<std::size_t>(count));
    }
}

void RealPlatform::feedTypedAhead(const KeySink& deliver) {
    if (typedAhead_.empty()) return;
    const std::string bytes = std::exchange(typedAhead_, {});
    feedTerminalBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), deliver);
}

void RealPlatform::throwIfTerminated() const {
    if (termination_ != 0) throw TerminationRequest{termination_};
}

}  // namespace platform
