// The serial port as a termios device.
//
// Principle of operation. The device is opened non-blocking and set to raw 8N1 at the
// port's baud rate: no input or output mapping, no CR/LF translation, no echo, no
// software flow control, carrier not watched (CLOCAL). DTR and RTS are asserted while it
// is open. CTS and DSR are checked by the program rather than by the driver (CRTSCTS is
// off): before every few bytes handed to the driver, both must be asserted within their
// time-outs, and the bytes are handed over only as fast as the line takes them, so a
// deasserted CTS holds the send within a few milliseconds of line time.
//
// Asked to end (a termination signal). A send of which nothing has gone yet is given up
// at once. One that has begun is an instruction partly on the wire, which the next bytes
// on the line (the next start's wake-up CR) would complete into one nobody wrote: it is
// finished, and waited for until it has left, as long as the line takes its bytes (CTS and
// DSR on, the line taking a byte at least every 400 ms, within the rest's line time and a
// margin). Only a line that has stopped taking bytes cuts it; the send then says how many
// of its bytes went out, and drops what is still queued. The drain at the close likewise
// lets what is queued leave while the line takes it. Closing drops DTR and RTS and puts
// back the device's own settings.
//
// Line faults. A framing or parity error and a break are marked in the byte stream by the
// driver (PARMRK) and taken out again by LineMarkDecoder; a real 0xFF passes intact. An
// overrun is not marked by Linux; it is seen through the driver's error counters
// (TIOCGICOUNT), which real UARTs and most USB adapters keep and a pseudo-terminal lacks.
// A device that goes away (a hung-up pseudo-terminal, EIO, a USB adapter pulled) is a
// fault for good: every later receive and send reports DeviceGone and waitDescriptor() is -1.
//
// Port names. "COM1:" and "COM2:" open the device given on the command line, else the
// COM1 or COM2 entry of the current directory, else /dev/ttyS0 or /dev/ttyS1 (lookUpPort).
//
// Judged before it is opened. The open first asks judgePort, the judgement `korvex --ports`
// prints, and refuses what it finds without opening anything: a path that leads nowhere,
// a file or a device that is no terminal (so that no other kind of device is ever opened),
// the terminal the program itself runs in, a serial port without a UART, a port another
// program holds. Access is left to the open itself, which knows every rule of the system.
//
// Holding the port. While open, the port is held for this program alone (PortLock): a port
// that another program holds is refused before its settings or lines are touched, and so
// is the terminal the program itself runs in, which cannot be a port as well; these checks
// after the open catch what changed since the judgement.
#pragma once

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/ports/port_facts.h"
#include "platform/ports/port_names.h"
#include "platform/serial/line_marks.h"
#include "platform/serial/modem_lines.h"
#include "platform/serial/port_lock.h"

namespace platform {

class TermiosSerialDevice final : public SerialDevice {
public:
    // Opens port settings.portNumber, looked up with the paths given, and gives the device.
    // Fails as judgePort says for what it refuses unopened; else with PortMissing (no such
    // file, not a tty, settings refused), PortHeld for a port another program holds,
    // OwnTerminal for the program's own terminal, TimedOut when DSR stays deasserted for
    // openTimeoutMs; osError says why (ETIMEDOUT for TimedOut; for PortHeld EBUSY,
    // EWOULDBLOCK or EEXIST by the lock that refused it; EBUSY for OwnTerminal). `sources`
    // are where the machine's lists and the lock files are looked for.
    static SerialStatus open(const SerialSettings& settings,
                             std::unique_ptr<TermiosSerialDevice>& device,
                             const PortPaths& paths = {}, const PortFactsSources& sources = {});

    ~TermiosSerialDevice() override;
    TermiosSerialDevice(const TermiosSerialDevice&) = delete;
    TermiosSerialDevice& operator=(const TermiosSerialDevice&) = delete;

    SerialStatus send(std::string_view bytes, int ctsTimeoutMs, int dsrTimeoutMs) override;
    void drain(int ctsTimeoutMs, int dsrTimeoutMs) override;
    SerialStatus receive(std::string& received) override;
    int waitDescriptor() const override { return gone_ ? -1 : fd_; }

private:
    struct ErrorCounters {
        int frame = 0, parity = 0, breaks = 0, overrun = 0, bufferOverrun = 0;
    };

    TermiosSerialDevice(int fd, const termios& saved, int baud, std::unique_ptr<PortLock> lock);
    int configure(const SerialSettings& settings);
    SerialStatus fail(SerialFault fault, int osError);
    SerialStatus goneFor(int osError);
    SerialStatus awaitLines(int ctsTimeoutMs, int dsrTimeoutMs);
    SerialStatus awaitOutputBelow(int bytes, int timeoutMs);
    SerialStatus writeAll(std::string_view bytes, int timeoutMs, std::size_t& handed);
    SerialStatus finishAfterTermination(std::string_view rest, std::size_t total, int ctsTimeoutMs,
                                        int dsrTimeoutMs);
    int outputQueued() const;
    bool linesTakeBytes(int ctsTimeoutMs, int dsrTimeoutMs) const;
    bool readCounters(ErrorCounters& counters) const;
    bool countersGrew();

    int fd_;
    termios saved_;
    int baud_;
    std::unique_ptr<PortLock> lock_;
    bool gone_ = false;
    int osError_ = 0;  // of the last fault: once gone, the one every later call reports
    LineMarkDecoder marks_;
    bool hasCounters_ = false;
    ErrorCounters counters_;
};

// The platform's serial open: TermiosSerialDevice::open as a SerialDevice.
SerialStatus openSerialDevice(const SerialSettings& settings, const PortPaths& paths,
                              std::unique_ptr<SerialDevice>& device);

}  // namespace platform
