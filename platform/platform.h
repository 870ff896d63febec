// The machine as the system sees it: keys, screen output, waiting, the serial port, the
// clock, syncing a file to disk and the session log.
//
// The real platform uses the program's terminal, a termios device and a log file
// (platform/real_platform). Tests use a scripted keyboard, a simulated controller, a fixed
// clock and an in-memory log instead (tests/support).
//
// The platform handles none of the system's events or errors. Each call returns what it
// found, and the system decides. It includes nothing from the system's folders. Faults come back in
// the platform's own terms (an enum and the errno); the system turns them into its error codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display/terminal_frame.h"
#include "platform/files/file_handle.h"
#include "platform/files/file_reading.h"
#include "platform/files/files.h"
#include "platform/ports/port_users.h"

namespace platform {

// The PC's date and time of day.
struct LocalTime {
    int year = 1994;  // four digits
    int month = 1;    // 1-12
    int day = 1;      // 1-31
    int hour = 0;     // 0-23
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};

// The line settings of one open serial port.
struct SerialSettings {
    int portNumber = 2;         // 1 = "COM1:", 2 = "COM2:"
    int baud = 1200;            // 300-9600
    int ctsTimeoutMs = 30000;   // a send gives up when CTS stays off this long
    int dsrTimeoutMs = 30000;   // likewise DSR
    int openTimeoutMs = 65535;  // the open waits this long for DSR
};

// What went wrong on a serial port.
enum class SerialFault {
    None,
    PortMissing,    // no such port: no file, not a tty, settings refused
    PortHeld,       // another program holds the port
    OwnTerminal,    // the port is the terminal the program runs in
    TooManyFiles,   // no descriptor left to open it or to look for its holders
    TimedOut,       // CTS or DSR stayed deasserted (DSR at the open), or the line took no bytes
    Abandoned,      // the program was asked to end while the send waited
    LineCondition,  // framing, parity or break marked in the stream
    Overrun,        // the driver's counters grew
    DeviceGone,     // hang-up, EIO, ENXIO: for good
};

struct SerialStatus {
    SerialFault fault = SerialFault::None;
    int osError = 0;  // the errno behind it; 0 when there was none
    // Of a send that did not finish: how many of its bytes left for the line.
    std::size_t bytesOut = 0;

    bool ok() const { return fault == SerialFault::None; }
};

// One open serial device. The destructor closes it: DTR and RTS drop, and the device
// gets its own settings back.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Sends the bytes unchanged, each only while CTS and DSR are on. Fails with TimedOut
    // when a modem line stays off past its time-out, DeviceGone when the device has gone,
    // and Abandoned when the program is asked to end before the first byte went. A send
    // that has begun is finished while the line takes its bytes; only a line that has
    // stopped taking them ends it as Abandoned, with the bytes that went out counted.
    virtual SerialStatus send(std::string_view bytes, int ctsTimeoutMs, int dsrTimeoutMs) = 0;

    // Waits until everything sent has left. Gives up silently after the time-outs. Once
    // the program is asked to end, it gives up as soon as the line stops taking what is
    // queued; whatever is still queued is then dropped.
    virtual void drain(int ctsTimeoutMs, int dsrTimeoutMs) = 0;

    // Appends whatever has arrived to `received`, without waiting. Fails with
    // LineCondition or Overrun for a line fault, and DeviceGone when the device has gone.
    // Bytes that came before the fault are still appended.
    virtual SerialStatus receive(std::string& received) = 0;

    // The descriptor to poll for arrivals, or -1 when there is none. A device that has
    // gone returns -1 from then on.
    virtual int waitDescriptor() const = 0;
};

// What a serial port's name stands for on this machine, for the session log.
struct SerialPortFacts {
    std::string path;     // the file the port opens: "COM2" in the current directory, "/dev/ttyS1"
    std::string leadsTo;  // the final device a link leads to, or the link's text when it
                          // leads nowhere; empty when path is not a link
    std::optional<PortHolder> holder;  // another program that holds it, if one can be seen
    std::string refusal;  // why the port is refused, as `korvex --ports` says; empty if usable
};

// The session log, when one was asked for: lines of text, each stamped with the local date
// and time. A line that cannot be written is counted, not reported, and the console goes
// on. The platform's wait also wakes when the quiet timer runs out, as it does for the
// Esc timer.
class SessionLog {
public:
    virtual ~SessionLog() = default;

    // Writes one line: the stamp, `mark`, a blank and `text` (which has no line end).
    // The real log gathers lines and writes them before the next frame or wait
    // (platform/files/log_file.h).
    virtual void writeLine(char mark, std::string_view text) = 0;

    // Starts the quiet timer to run out `ms` from now; restarting it counts from now.
    virtual void startQuietTimer(int ms) = 0;
    // Stops the quiet timer until it is started again.
    virtual void stopQuietTimer() = 0;
    // True when the timer is running and has run out.
    virtual bool quietTimerRanOut() const = 0;
};

// A signal asked the program to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT, ...). Thrown from
// wait() and takeKeys(); the program's entry catches it and shuts down cleanly.
struct TerminationRequest {
    int signal = 0;
};

// Receives keys in order, each as the PC keyboard gives it: one character, or code 0 and
// a scan code for an extended key (F1 and F6 included).
using KeySink = std::function<void(std::string key)>;

class Platform {
public:
    virtual ~Platform() = default;

    // Hands every key typed since the last call to `deliver`, in order, without waiting.
    // The platform keeps no keys once delivered. An empty key is a character with no code
    // page 437 code, which the PC keyboard cannot type; the system refuses it.
    virtual void takeKeys(const KeySink& deliver) = 0;

    // True when no key has come for TypingPauseMs. What is typed next is then not the
    // rest of a paste.
    virtual bool typingPaused() const = 0;
    static constexpr int TypingPauseMs = 100;

    // Draws the frame now (only what changed) and sounds any bells rung since the last one.
    virtual void present(const TerminalFrame& frame) = 0;

    // True when the last frame is at least 20 ms old, so the next one is due. Used during
    // long work, and for a frame held back while only replies came.
    virtual bool frameDue() const = 0;

    // Sleeps until a key may be waiting, the serial device has data, a signal comes, or
    // one of the platform's timers runs out (the Esc timer, the session log's quiet timer).
    // The caller presents its frame first.
    // With `frameHeld`, the caller is holding back a frame that only shows replies. The
    // wait then lasts until that frame is due. A key, a signal, or bytes already waiting
    // in the serial device end it sooner; bytes that arrive during the wait do not.
    // `serial` may be null. Never spins.
    virtual void wait(const SerialDevice* serial, bool frameHeld) = 0;

    // Opens port settings.portNumber into `device`. Fails with PortMissing when the
    // machine lacks the port, PortHeld when another program holds it, OwnTerminal when
    // it is the program's own terminal, TooManyFiles when no descriptor is left, and
    // TimedOut when DSR does not come within openTimeoutMs.
    virtual SerialStatus openSerial(const SerialSettings& settings,
                                    std::unique_ptr<SerialDevice>& device) = 0;

    // The PC's date and time of day now.
    virtual LocalTime localTime() = 0;

    // Makes what was written to the open file reach the disk (see syncToDisk), so that
    // what the operator saw stored survives a power cut.
    virtual FileStatus syncFile(const FileHandle& file) = 0;

    // The session log; null when none was asked for.
    virtual SessionLog* sessionLog() = 0;

    // How the instruction file is read.
    virtual FileReading& fileReading() = 0;

    // What port 1 or 2 stands for now, for the session log. It only looks; finding a
    // holder reads the lock files and /proc.
    virtual SerialPortFacts serialPortFacts(int portNumber) = 0;
};

}  // namespace platform
