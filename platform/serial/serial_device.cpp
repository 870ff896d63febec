#include "platform/serial/serial_device.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "platform/files/write_all.h"
#include "platform/ports/port_facts.h"
#include "platform/ports/port_verdict.h"
#include "platform/process/signals.h"

namespace platform {

namespace {

// Time stopped by job control does not count towards a time-out.
using Clock = RunningClock;

// A line that takes no byte for this long has stalled, even when neither handshake line is
// watched.
inline constexpr int MinimumStallMs = 1000;
// After a termination request, a line that takes no byte of a begun instruction for this
// long has stopped. The rest is cut, so the program still ends within a second.
inline constexpr int FinishStallMs = 400;
// How much longer than the rest's line time finishing an instruction may take.
inline constexpr int FinishMarginMs = 300;
// How often finishing looks at the queue and the lines again.
inline constexpr int FinishPollMs = 5;
// One receive reads at most 16 KiB. Under a flood each batch of the receive display then
// stays short, and keys typed meanwhile are read soon.
inline constexpr int ReadsPerReceive = 4;
inline constexpr std::size_t ReadSize = 4096;

struct BaudRate {
    int baud;
    speed_t speed;
};

inline constexpr BaudRate BaudRates[] = {
    {300, B300}, {600, B600}, {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600},
};

bool speedFor(int baud, speed_t& speed) {
    for (const BaudRate& rate : BaudRates) {
        if (rate.baud == baud) {
            speed = rate.speed;
            return true;
        }
    }
    return false;
}

int elapsedMs(Clock::time_point since) {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
    return static_cast<int>(std::min<long long>(elapsed.count(), 1 << 30));
}

// The milliseconds the line needs for `bytes` characters of ten bits.
int lineTimeMs(int bytes, int baud) {
    return static_cast<int>(static_cast<long long>(bytes) * 10000 / std::max(baud, 1));
}

// Bytes handed to the driver at a time: about 5 ms of line time, at least one.
int pieceSize(int baud) {
    return std::max(1, baud / 200);
}

int stallTimeoutMs(int ctsTimeoutMs, int dsrTimeoutMs) {
    return std::max({ctsTimeoutMs, dsrTimeoutMs, MinimumStallMs});
}

bool isGoneError(int osError) {
    return osError != EAGAIN && osError != EWOULDBLOCK;
}

// A wait that a termination request does not end: finishing an instruction after one.
void sleepThrough(pollfd* entry, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    for (int left = timeoutMs; left > 0; left = timeoutMs - elapsedMs(start)) {
        int result = ::poll(entry, entry != nullptr ? 1 : 0, left);
        if (result >= 0 || errno != EINTR) return;
    }
}

// Raw 8N1 from cfmakeraw. Line faults are marked in the stream, the receiver is on, and
// neither the carrier nor hardware flow control is watched. A read waits for one byte, so
// with O_NONBLOCK an empty read is EAGAIN and only a hang-up reads 0.
termios rawSettings(const termios& saved, speed_t speed) {
    termios raw = saved;
    cfmakeraw(&raw);
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNPAR | IGNBRK | BRKINT | ISTRIP | IXON | IXOFF | IXANY | IUTF8);
    raw.c_iflag |= PARMRK | INPCK;
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    raw.c_cflag |= CS8 | CREAD | CLOCAL;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    cfsetispeed(&raw, speed);
    cfsetospeed(&raw, speed);
    return raw;
}

// Whether the device open on `fd` is the terminal the program runs in: its controlling
// terminal, or the terminal on its standard input, output or error.
bool openOnOwnTerminal(int fd) {
    pid_t session = 0;
    if (ioctl(fd, TIOCGSID, &session) == 0 && session == getsid(0)) return true;
    struct stat port {};
    return fstat(fd, &port) == 0 && S_ISCHR(port.st_mode) && isOwnTerminal(port.st_rdev);
}

}  // namespace

SerialStatus TermiosSerialDevice::open(const SerialSettings& settings,
                                       std::unique_ptr<TermiosSerialDevice>& device,
                                       const PortPaths& paths, const PortFactsSources& sources) {
    const PortFacts facts = lookAtPort(settings.portNumber, paths, sources);
    // A port the verdict refuses is never opened. Only a denied access is left to the open
    // itself, which knows all of the system's rules (access lists, capabilities).
    const PortVerdict verdict = judgePort(facts);
    if (!verdict.usable() && verdict.problem != PortProblem::AccessDenied) return verdict.status;
    const std::string& path = facts.path;
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // EBUSY: another program holds it with TIOCEXCL.
        const int error = errno;
        if (error == EMFILE || error == ENFILE) return {SerialFault::TooManyFiles, error};
        return {error == EBUSY ? SerialFault::PortHeld : SerialFault::PortMissing, error};
    }
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {  // also ENOTTY for a file that is not a tty
        const int error = errno;
        ::close(fd);
        return {SerialFault::PortMissing, error};
    }
    // Nothing on the device is changed before it is known to be ours.
    if (openOnOwnTerminal(fd)) {
        ::close(fd);
        return {SerialFault::OwnTerminal, EBUSY};
    }
    std::unique_ptr<PortLock> lock;
    if (int error = PortLock::acquire(fd, path, lock, sources.lockDirectories); error != 0) {
        ::close(fd);
        if (error == EMFILE || error == ENFILE) return {SerialFault::TooManyFiles, error};
        return {SerialFault::PortHeld, error};
    }
    std::unique_ptr<TermiosSerialDevice> opened(
        new TermiosSerialDevice(fd, saved, settings.baud, std::move(lock)));
    if (int error = opened->configure(settings); error != 0)
        return {SerialFault::PortMissing, error};
    int error = 0;
    auto readLines = [fd](ModemLines& lines) { return readModemLines(fd, lines); };
    switch (awaitCtsAndDsr(readLines, 0, settings.openTimeoutMs, error)) {
        case LineWait::Asserted: break;
        case LineWait::TimedOut: return {SerialFault::TimedOut, error};
        case LineWait::Failed: return {SerialFault::PortMissing, error};
    }
    device = std::move(opened);
    return {};
}

TermiosSerialDevice::TermiosSerialDevice(int fd, const termios& saved, int baud,
                                         std::unique_ptr<PortLock> lock)
    : fd_(fd), saved_(saved), baud_(baud), lock_(std::move(lock)) {}

TermiosSerialDevice::~TermiosSerialDevice() {
    if (!gone_) {
        driveDtrAndRts(fd_, false);
        tcsetattr(fd_, TCSANOW, &saved_);
    }
    lock_.reset();  // also when the device has gone, so the lock file is removed
    ::close(fd_);
}

// Returns 0 or the errno of the step that failed.
int TermiosSerialDevice::configure(const SerialSettings& settings) {
    speed_t speed{};
    if (!speedFor(settings.baud, speed)) return EINVAL;
    const termios raw = rawSettings(saved_, speed);
    if (tcsetattr(fd_, TCSANOW, &raw) != 0) return errno;
    // Drop what came while the port was closed: it is not for this open.
    tcflush(fd_, TCIFLUSH);
    if (int error = driveDtrAndRts(fd_, true); error != 0) return error;
    hasCounters_ = readCounters(counters_);
    return 0;
}

SerialStatus TermiosSerialDevice::fail(SerialFault fault, int osError) {
    osError_ = osError;
    return {fault, osError};
}

SerialStatus TermiosSerialDevice::goneFor(int osError) {
    gone_ = true;
    return fail(SerialFault::DeviceGone, osError);
}

SerialStatus TermiosSerialDevice::awaitLines(int ctsTimeoutMs, int dsrTimeoutMs) {
    int error = 0;
    auto readLines = [this](ModemLines& lines) { return readModemLines(fd_, lines); };
    switch (awaitCtsAndDsr(readLines, ctsTimeoutMs, dsrTimeoutMs, error)) {
        case LineWait::Asserted: return {};
        case LineWait::TimedOut:
            return fail(error == EINTR ? SerialFault::Abandoned : SerialFault::TimedOut, error);
        case LineWait::Failed: break;
    }
    return goneFor(error);
}

// Waits until at most `bytes` are still queued for the line. A driver that does not
// count its output queue (ENOTTY, EINVAL) has nothing queued.
SerialStatus TermiosSerialDevice::awaitOutputBelow(int bytes, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0) {
            if (errno == EINTR) continue;
            if (lacksModemLines(errno)) return {};
            return goneFor(errno);
        }
        if (queued <= bytes) return {};
        int left = timeoutMs - elapsedMs(start);
        if (left <= 0) return fail(SerialFault::TimedOut, ETIMEDOUT);
        int sleepMs = std::clamp(lineTimeMs(queued - bytes, baud_), 1, std::min(left, 50));
        if (pollUnlessTerminated(nullptr, 0, sleepMs) < 0)
            return fail(SerialFault::Abandoned, EINTR);
    }
}

SerialStatus TermiosSerialDevice::writeAll(std::string_view bytes, int timeoutMs,
                                           std::size_t& handed) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        const WriteOutcome outcome = platform::writeAll(fd_, bytes);
        bytes.remove_prefix(outcome.written);
        handed += outcome.written;
        if (outcome.error == 0) break;
        if (isGoneError(outcome.error)) return goneFor(outcome.error);
        // The driver's queue is full: wait until it takes more.
        int left = timeoutMs - elapsedMs(start);
        pollfd ready{fd_, POLLOUT, 0};
        int result = left > 0 ? pollUnlessTerminated(&ready, 1, left) : 0;
        if (result == 0) return fail(SerialFault::TimedOut, ETIMEDOUT);
        if (result < 0 && errno == EINTR) return fail(SerialFault::Abandoned, EINTR);
        if (result < 0) return goneFor(errno);
        if (result > 0 && (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return goneFor(EIO);
    }
    return {};
}

SerialStatus TermiosSerialDevice::send(std::string_view bytes, int ctsTimeoutMs, int dsrTimeoutMs) {
    if (gone_) return {SerialFault::DeviceGone, osError_};
    const int piece = pieceSize(baud_);
    const int stallMs = stallTimeoutMs(ctsTimeoutMs, dsrTimeoutMs);
    const std::size_t total = bytes.size();
    while (!bytes.empty()) {
        // A send not yet begun is given up whole; a begun one is finished.
        const bool begun = bytes.size() < total;
        if (SignalHandlers::terminationRequested()) {
            if (!begun) return fail(SerialFault::Abandoned, EINTR);
            return finishAfterTermination(bytes, total, ctsTimeoutMs, dsrTimeoutMs);
        }
        // Wait until the bytes handed over before have nearly left, so that the lines are
        // read for the bytes that go next.
        SerialStatus status = awaitOutputBelow(piece, stallMs);
        if (status.ok()) status = awaitLines(ctsTimeoutMs, dsrTimeoutMs);
        std::string_view next = bytes.substr(0, static_cast<std::size_t>(piece));
        std::size_t handed = 0;
        if (status.ok()) status = writeAll(next, stallMs, handed);
        bytes.remove_prefix(handed);
        if (status.fault == SerialFault::Abandoned && bytes.size() < total)
            return finishAfterTermination(bytes, total, ctsTimeoutMs, dsrTimeoutMs);
        if (!status.ok()) {
            status.bytesOut = total - bytes.size();
            return status;
        }
    }
    return {};
}

int TermiosSerialDevice::outputQueued() const {
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0) return 0;
    return std::max(queued, 0);
}

bool TermiosSerialDevice::linesTakeBytes(int ctsTimeoutMs, int dsrTimeoutMs) const {
    ModemLines lines;
    if (readModemLines(fd_, lines) != 0) return false;
    return (lines.asserted(ModemLine::Cts) || ctsTimeoutMs <= 0) &&
           (lines.asserted(ModemLine::Dsr) || dsrTimeoutMs <= 0);
}

// After a termination request: hands over `rest` of a send of `total` bytes and waits
// until it has left. It waits while the line takes bytes (CTS and DSR on, a byte at least
// every FinishStallMs), and at most the line time plus FinishMarginMs. When the line stops
// taking bytes, the send is cut: what is still queued is dropped, and the status says how
// many of the send's bytes went out.
SerialStatus TermiosSerialDevice::finishAfterTermination(std::string_view rest, std::size_t total,
                                                         int ctsTimeoutMs, int dsrTimeoutMs) {
    const int piece = pieceSize(baud_);
    int queued = outputQueued();
    const int boundMs = lineTimeMs(static_cast<int>(rest.size()) + queued, baud_) + FinishMarginMs;
    const Clock::time_point start = Clock::now();
    Clock::time_point progress = start;
    for (;;) {
        const int now = outputQueued();
        if (now < queued) progress = Clock::now();
        queued = now;
        if (rest.empty() && queued == 0) return {};
        if (elapsedMs(start) > boundMs || elapsedMs(progress) > FinishStallMs) break;
        const bool linesOn = linesTakeBytes(ctsTimeoutMs, dsrTimeoutMs);
        if (linesOn && !rest.empty() && queued <= piece) {
            const std::size_t size = std::min(rest.size(), static_cast<std::size_t>(piece));
            const WriteOutcome outcome = platform::writeAll(fd_, rest.substr(0, size));
            rest.remove_prefix(outcome.written);
            if (outcome.written > 0) progress = Clock::now();
            if (outcome.error == 0) continue;
            if (isGoneError(outcome.error)) {
                SerialStatus gone = goneFor(outcome.error);
                gone.bytesOut = total - rest.size();
                return gone;
            }
        }
        pollfd ready{fd_, POLLOUT, 0};
        const bool waitForRoom = linesOn && !rest.empty() && queued <= piece;
        sleepThrough(waitForRoom ? &ready : nullptr, FinishPollMs);
    }
    tcflush(fd_, TCOFLUSH);
    const std::size_t left = rest.size() + static_cast<std::size_t>(queued);
    SerialStatus cut = fail(SerialFault::Abandoned, EINTR);
    cut.bytesOut = total - std::min(total, left);
    return cut;
}

void TermiosSerialDevice::drain(int ctsTimeoutMs, int dsrTimeoutMs) {
    if (gone_) return;
    // After a termination request, what the driver still holds leaves while the line takes it.
    if (SignalHandlers::terminationRequested()) {
        finishAfterTermination({}, 0, ctsTimeoutMs, dsrTimeoutMs);
        return;
    }
    const int queued = outputQueued();
    int timeoutMs = stallTimeoutMs(ctsTimeoutMs, dsrTimeoutMs) + 2 * lineTimeMs(queued, baud_);
    // On a time-out or a termination request, what is left is thrown away, so that closing
    // does not wait for it.
    if (!awaitOutputBelow(0, timeoutMs).ok() && !gone_) tcflush(fd_, TCOFLUSH);
}

SerialStatus TermiosSerialDevice::receive(std::string& received) {
    if (gone_) return {SerialFault::DeviceGone, osError_};
    bool marked = false;
    char buffer[ReadSize];
    for (int reads = 0; reads < ReadsPerReceive;) {
        ssize_t count = ::read(fd_, buffer, sizeof buffer);
        if (count > 0) {
            marked |=
                marks_.decode(std::string_view(buffer, static_cast<std::size_t>(count)), received);
            ++reads;
            continue;
        }
        if (count == 0) return goneFor(0);  // hung up: the end of input
        if (errno == EINTR) continue;
        if (!isGoneError(errno)) break;  // nothing more for now
        return goneFor(errno);
    }
    bool counted = countersGrew();
    if (marked) return fail(SerialFault::LineCondition, 0);
    if (counted) return fail(SerialFault::Overrun, 0);
    return {};
}

bool TermiosSerialDevice::readCounters(ErrorCounters& counters) const {
    serial_icounter_struct icount{};
    if (ioctl(fd_, TIOCGICOUNT, &icount) != 0) return false;
    counters = {icount.frame, icount.parity, icount.brk, icount.overrun, icount.buf_overrun};
    return true;
}

// True when the driver counted a line error since the last look.
bool TermiosSerialDevice::countersGrew() {
    ErrorCounters now;
    if (!hasCounters_ || !readCounters(now)) return false;
    bool grew = now.frame != counters_.frame || now.parity != counters_.parity ||
                now.breaks != counters_.breaks || now.overrun != counters_.overrun ||
                now.bufferOverrun != counters_.bufferOverrun;
    counters_ = now;
    return grew;
}

SerialStatus openSerialDevice(const SerialSettings& settings, const PortPaths& paths,
                              std::unique_ptr<SerialDevice>& device) {
    std::unique_ptr<TermiosSerialDevice> opened;
    SerialStatus status = TermiosSerialDevice::open(settings, opened, paths);
    if (status.ok()) device = std::move(opened);
    return status;
}

}  // namespace platform
