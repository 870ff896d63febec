// The serial port as a termios device.
//
// The device is opened non-blocking, in raw 8N1 at the port's rate: no mapping of input or
// output, no echo, no software flow control, and the carrier is not watched (CLOCAL). DTR
// and RTS are on while it is open. Closing drops them and puts back the device's own
// settings.
//
// The program does the CTS/DSR handshake itself (CRTSCTS is off). Before each few bytes it
// waits for both lines, within their time-outs, and it hands bytes to the driver only as
// fast as the line takes them. So a CTS that drops holds the send within a few
// milliseconds of line time.
//
// When the program is asked to end, a send that has not begun is dropped. A send that has
// begun is finished, with its CR, while the line still takes bytes (CTS and DSR on, a byte
// at least every 400 ms, within the rest's line time and a margin). Otherwise the next
// start's wake-up CR would complete the half instruction into one nobody wrote. Only a
// line that has stopped taking bytes cuts it, and the send says how many bytes went out.
//
// Framing and parity errors and breaks are marked by the driver (PARMRK) and taken out by
// LineMarkDecoder (platform/serial/line_marks.h). Linux does not mark an overrun; it shows
// in the driver's error counters (TIOCGICOUNT), which real UARTs and most USB adapters
// have and a pseudo-terminal lacks. A device that goes away (EIO, a hung-up
// pseudo-terminal, a USB adapter pulled) stays gone: every later call reports DeviceGone.
//
// Which device a port name opens: platform/ports/port_names.h. What is refused before the
// open: platform/ports/port_verdict.h. Holding the port alone while it is open:
// platform/serial/port_lock.h.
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
    // Opens the port settings.portNumber names and gives the device. Fails with what
    // judgePort refuses, before anything is opened; else with PortMissing (no such file,
    // not a terminal, settings refused), PortHeld (another program holds it; osError EBUSY,
    // EWOULDBLOCK or EEXIST by the lock that refused it), OwnTerminal (the program's own
    // terminal; EBUSY) or TimedOut (DSR stayed off for openTimeoutMs; ETIMEDOUT). `sources`
    // say where the machine's lists and the lock files are.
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
