// The RS-232 control lines of a serial device: DTR and RTS, which the PC drives, and CTS,
// DSR and DCD, which the other end drives. Each line is asserted or deasserted.
//
// A device without modem lines (a pseudo-terminal answers the modem requests with ENOTTY
// or EINVAL) counts as having every line asserted, so it works as a port.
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
    // Every line asserted.
    static ModemLines allAsserted();
    // The lines as the bits of TIOCMGET give them.
    static ModemLines fromModemBits(int bits);

    bool asserted(ModemLine line) const { return (bits_ & static_cast<unsigned>(line)) != 0; }
    void set(ModemLine line, bool asserted);

private:
    unsigned bits_ = 0;
};

// True for the errno values by which a device says it has no modem lines.
bool lacksModemLines(int osError);

// Reads the lines. Returns 0, or the errno of a device that failed.
int readModemLines(int fd, ModemLines& lines);

// Asserts (or deasserts) DTR and RTS together. Returns 0, or the errno of a device that
// failed.
int driveDtrAndRts(int fd, bool asserted);

enum class LineWait { Asserted, TimedOut, Failed };

// Waits until CTS and DSR are both asserted, each for at most its time-out (0 or less
// leaves that line unwatched). Returns at once when both already are. Modem lines raise
// no event that poll() can wait for, so they are read again every few milliseconds while
// one is deasserted. `read` is readModemLines on the device (tests pass their own).
// Returns Failed with read's errno in osError; TimedOut with ETIMEDOUT when a watched line
// stays deasserted past its time-out, or with EINTR at once when the program is asked to
// end. Time spent stopped by job control does not count.
LineWait awaitCtsAndDsr(const std::function<int(ModemLines&)>& read, int ctsTimeoutMs,
                        int dsrTimeoutMs, int& osError);

}  // namespace platform
