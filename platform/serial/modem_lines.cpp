/*
 * Reads and drives a serial device's control lines through ioctl, and waits for CTS and DSR by
 * reading them repeatedly. Errors travel as returned errno values, 0 meaning success. A device
 * without modem lines is turned into a success here, so a wait on it ends at the first reading.
 */
#include "platform/serial/modem_lines.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/process/signals.h"

namespace platform {

namespace {

// Time stopped by job control does not count towards a time-out.
using Clock = RunningClock;

// How often the lines are read again while one is deasserted.
inline constexpr int LinePollIntervalMs = 10;

// An interrupted request is repeated, so callers never get EINTR from here.
int ioctlRetrying(int fd, unsigned long request, int* argument) {
    for (;;) {
        if (ioctl(fd, request, argument) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

// The result is dropped because the wait loop checks for termination itself on its next pass.
void sleepMs(int milliseconds) {
    if (milliseconds > 0) pollUnlessTerminated(nullptr, 0, milliseconds);
}

int elapsedMs(Clock::time_point since) {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
    // The cap, about 12 days, keeps the narrowing to int from overflowing.
    return static_cast<int>(std::min<long long>(elapsed.count(), 1 << 30));
}

// The milliseconds until a deasserted, watched line runs out of time.
int remainingMs(bool asserted, int timeoutMs, int elapsed) {
    // Stands for no limit, so the smaller value taken by the caller comes from the other line.
    if (asserted || timeoutMs <= 0) return 1 << 30;
    return timeoutMs - elapsed;
}

}  // namespace

ModemLines ModemLines::allAsserted() {
    ModemLines lines;
    lines.bits_ = ~0u;
    return lines;
}

ModemLines ModemLines::fromModemBits(int bits) {
    ModemLines lines;
    lines.set(ModemLine::Dtr, (bits & TIOCM_DTR) != 0);
    lines.set(ModemLine::Rts, (bits & TIOCM_RTS) != 0);
    lines.set(ModemLine::Cts, (bits & TIOCM_CTS) != 0);
    lines.set(ModemLine::Dsr, (bits & TIOCM_DSR) != 0);
    lines.set(ModemLine::Dcd, (bits & TIOCM_CAR) != 0);
    return lines;
}

void ModemLines::set(ModemLine line, bool asserted) {
    if (asserted) {
        bits_ |= static_cast<unsigned>(line);
    } else {
        bits_ &= ~static_cast<unsigned>(line);
    }
}

bool lacksModemLines(int osError) {
    return osError == ENOTTY || osError == EINVAL;
}

int readModemLines(int fd, ModemLines& lines) {
    int bits = 0;
    int error = ioctlRetrying(fd, TIOCMGET, &bits);
    if (error == 0) {
        lines = ModemLines::fromModemBits(bits);
    } else if (lacksModemLines(error)) {
        lines = ModemLines::allAsserted();
        error = 0;
    }
    return error;
}

int driveDtrAndRts(int fd, bool asserted) {
    int bits = TIOCM_DTR | TIOCM_RTS;
    // Both requests touch just the lines in the mask and leave the others as they are.
    int error = ioctlRetrying(fd, asserted ? TIOCMBIS : TIOCMBIC, &bits);
    return lacksModemLines(error) ? 0 : error;
}

LineWait awaitCtsAndDsr(const std::function<int(ModemLines&)>& read, int ctsTimeoutMs,
                        int dsrTimeoutMs, int& osError) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        ModemLines lines;
        // The lines are read before the clock and the termination request are looked at, so lines
        // already asserted win over both.
        if (int error = read(lines); error != 0) {
            osError = error;
            return LineWait::Failed;
        }
        bool cts = lines.asserted(ModemLine::Cts) || ctsTimeoutMs <= 0;
        bool dsr = lines.asserted(ModemLine::Dsr) || dsrTimeoutMs <= 0;
        if (cts && dsr) return LineWait::Asserted;
        // Both time-outs run from the one start, and a line that drops again gets no fresh time.
        // With a DSR time-out of 200, DSR found deasserted at 300 ms leaves -100 and ends the
        // wait, even if it was asserted earlier.
        int elapsed = elapsedMs(start);
        int left = std::min(remainingMs(cts, ctsTimeoutMs, elapsed),
                            remainingMs(dsr, dsrTimeoutMs, elapsed));
        if (left <= 0) {
            osError = ETIMEDOUT;
            return LineWait::TimedOut;
        }
        // Asked to end: give up now rather than after the whole time-out.
        if (SignalHandlers::terminationRequested()) {
            osError = EINTR;
            return LineWait::TimedOut;
        }
        // With 4 ms left it sleeps 4, not 10, so the last reading falls close to the deadline.
        sleepMs(std::min(left, LinePollIntervalMs));
    }
}

}  // namespace platform
