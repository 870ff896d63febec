#include "platform/real_platform.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/serial_device.h"
#include "platform/write_within.h"

namespace platform {

namespace {

constexpr auto FrameInterval = std::chrono::milliseconds(20);
// How long the way out waits for a terminal that has stopped taking output.
constexpr int RestoreWaitMs = 300;

bool readable(int descriptor) {
    pollfd entry{descriptor, POLLIN, 0};
    return poll(&entry, 1, 0) > 0 && entry.revents != 0;
}

}  // namespace

RealPlatform::RealPlatform() {
    SignalHandlers::setCrashRestore(renderer_.restoreSequence(), &renderer_.originalModes());
    SignalHandlers::detachOutputOnTermination();
}

RealPlatform::~RealPlatform() {
    shutdown();
}

void RealPlatform::shutdown() {
    if (stopped_) return;
    stopped_ = true;
    SignalHandlers::setCrashRestore({}, nullptr);
    renderer_.stop();
    // Asked to end: the terminal library's last output went to /dev/null, and the
    // terminal gets its restore straight, as far as it takes it in a moment.
    if (SignalHandlers::outputDetached()) {
        writeWithin(SignalHandlers::terminalOutput(), renderer_.restoreSequence(), RestoreWaitMs);
    }
}

void RealPlatform::takeKeys(const KeySink& deliver) {
    takeSignals();
    throwIfTerminated();
    // Read after read, until one brings no key: the terminal may have more than a read.
    for (bool delivered = true; delivered;) {
        delivered = false;
        const KeySink noted = [&](std::string key) {
            delivered = true;
            deliver(std::move(key));
        };
        readTerminal(noted);
        expireEscTimer(noted);
        throwIfTerminated();
    }
}

void RealPlatform::present(const TerminalFrame& frame) {
    takeSignals();
    renderer_.draw(frame);
    lastFrame_ = Clock::now();
}

bool RealPlatform::frameDue() const {
    return Clock::now() - lastFrame_ >= FrameInterval;
}

void RealPlatform::wait(const SerialDevice* serial) {
    throwIfTerminated();
    pollfd entries[3] = {{STDIN_FILENO, POLLIN, 0}, {signals_.wakeDescriptor(), POLLIN, 0}};
    nfds_t count = 2;
    if (serial != nullptr && serial->waitDescriptor() >= 0) {
        entries[count++] = {serial->waitDescriptor(), POLLIN, 0};
    }
    int timeoutMs = decoder_.holding() ? escTimerRemainingMs() : -1;
    poll(entries, count, timeoutMs);  // EINTR: a signal, looked at below
    takeSignals();
    throwIfTerminated();
}

SerialStatus RealPlatform::openSerial(const SerialSettings& settings,
                                      std::unique_ptr<SerialDevice>& device) {
    return openSerialDevice(settings, device);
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

// Feeds what the terminal has sent (one read's worth) to the decoder, without waiting.
void RealPlatform::readTerminal(const KeySink& deliver) {
    if (!readable(STDIN_FILENO)) return;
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
    if (renderer_.showingNotice()) {
        dropTypedBlind(bytes, static_cast<std::size_t>(count));
        return;
    }
    for (ssize_t i = 0; i < count; ++i) decoder_.feed(bytes[i], deliver);
    lastByte_ = Clock::now();
}

// Keys typed while the size notice hides the screen are not acted on later, unseen. Only
// Ctrl-C counts: the notice offers it as the way out, and it ends the program as SIGINT.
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

// Rounded up, so that poll() never wakes just short of the deadline and spins.
int RealPlatform::escTimerRemainingMs() const {
    auto deadline = lastByte_ + std::chrono::milliseconds(KeyDecoder::EscapeTimeoutMs);
    auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return remaining.count() > 0 ? static_cast<int>(remaining.count()) : 0;
}

void RealPlatform::takeSignals() {
    SignalNews news = signals_.take();
    if (news.termination != 0) termination_ = news.termination;
    if (news.resized) renderer_.resize();
}

void RealPlatform::throwIfTerminated() const {
    if (termination_ != 0) throw TerminationRequest{termination_};
}

}  // namespace platform
