// The RS-232 control lines of a serial device: DTR and RTS, which the PC drives, and CTS,
// DSR and DCD, which the other end drives. Each line is asserted or deasserted.
//
// A device without modem lines (a pseudo-terminal answers the modem requests with ENOTTY
// or EINVAL) counts as having every line asserted, so that it works as a port.
#pragma once

#include <functional>

namespace platform {

enum class ModemLine : unsigned {
    Dtr = 1u << 0,
    Rts = 1u << 1,
    Cts = 1u << 2,
    Dsr = 1u << 3,
    Dcd = 1u << 4,
};

class ModemLines {
public:
    static ModemLines allAsserted();
    // From the bits of TIOCMGET.
    static ModemLines fromModemBits(int bits);

    bool asserted(ModemLine line) const { return (bits_ & static_cast<unsigned>(line)) != 0; }
    void set(ModemLine line, bool asserted);

private:
    unsigned bits_ = 0;
};

// True for the errors by which a device says it has no modem lines.
bool lacksModemLines(int osError);

// Reads the lines. Returns 0, or the errno of a device that failed.
int readModemLines(int fd, ModemLines& lines);

// Asserts (or deasserts) DTR and RTS together. Returns 0, or the errno of a device that
// failed.
int driveDtrAndRts(int fd, bool asserted);

enum class LineWait { Asserted, TimedOut, Failed };

// Waits until CTS and DSR are both asserted, each for at most its time-out (a time-out of
// 0 or less leaves that line unwatched). Modem lines raise no event that poll() can wait
// for, so the lines are read again every few milliseconds while one is deasserted; an
// asserted pair returns at once. `read` is readModemLines on the device (tests give their
// own); its errno is kept in osError when the result is Failed.
LineWait awaitCtsAndDsr(const std::function<int(ModemLines&)>& read, int ctsTimeoutMs,
                        int dsrTimeoutMs, int& osError);

}  // namespace platform
