// The platform as the system sees it: the keyboard, the screen output, waiting, the
// serial port, the clock, the syncing of a file to the disk and the record of the session.
// The real realisation drives the terminal the program runs in, a termios device and a log
// file (platform/real_platform); tests put a scripted keyboard, a simulated controller, a
// fixed clock and a log in memory in its place (tests/support).
//
// Nothing here handles the system's events or errors: every call returns what it
// found and the system decides. The platform is at the bottom: it includes nothing of the
// system's folders, draws the frames it is given, hands over the keys it has decoded and
// reports its faults in its own terms (an enum and the errno), which the system turns
// into its error codes.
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

// One open serial device. Closing it (the destructor) drops DTR and RTS and puts the
// device's own settings back.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Sends the bytes unchanged, each once CTS and DSR are on. Fails with TimedOut when a
    // modem line stayed off for its time-out, Abandoned when the program was asked to end
    // (before the first byte went, or once the line had stopped taking the rest: an
    // instruction begun on the wire is finished while the line takes it), DeviceGone when
    // the device has gone away.
    virtual SerialStatus send(std::string_view bytes, int ctsTimeoutMs, int dsrTimeoutMs) = 0;

    // Waits until everything sent has left, giving up silently after the time-outs, or
    // once the program is asked to end, as soon as the line stops taking what is queued;
    // what is left when it gives up is dropped.
    virtual void drain(int ctsTimeoutMs, int dsrTimeoutMs) = 0;

    // Appends whatever has arrived to `received` without waiting. Fails with
    // LineCondition or Overrun for a line fault, DeviceGone for a device that has gone
    // away; the bytes that came before the fault are still appended.
    virtual SerialStatus receive(std::string& received) = 0;

    // The descriptor to wait on for arrivals, or -1 when there is none to wait on
    // (a device that has gone away is never waited on again).
    virtual int waitDescriptor() const = 0;
};

// What a serial port's name stands for on this machine, for the record of the session.
struct SerialPortFacts {
    std::string path;     // the file the port opens: "COM2" in the current directory, "/dev/ttyS1"
    std::string leadsTo;  // the device it leads to in the end, or the link's own text when it
                          // leads nowhere; empty when it is no link
    std::optional<PortHolder> holder;  // another program that holds it, as far as can be seen
};

// The record of the session, when one was asked for: lines of text, each stamped with the
// local date and time as it is written, so that a line is on the disk once it happened. A
// line that fails to be written is counted, never reported: the console goes on. The quiet
// timer is one the platform's wait wakes for, as for the Esc timer.
class SessionLog {
public:
    virtual ~SessionLog() = default;

    // Writes one line now: the stamp, `mark`, a blank and `text` (which holds no line end).
    virtual void writeLine(char mark, std::string_view text) = 0;

    // Runs out `ms` from now; started again, it counts from now.
    virtual void startQuietTimer(int ms) = 0;
    virtual void stopQuietTimer() = 0;
    // Whether the timer runs and has run out.
    virtual bool quietTimerRanOut() const = 0;
};

// Asked to end the program by a signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT, ...); thrown
// from wait() and takeKeys(), caught by the program's entry, which shuts down cleanly.
struct TerminationRequest {
    int signal = 0;
};

// Where keys go, in order: each as the PC keyboard delivers it, one character, or code 0
// and a scan code for an extended key (F1 and F6 included).
using KeySink = std::function<void(std::string key)>;

class Platform {
public:
    virtual ~Platform() = default;

    // Hands every key typed since the last call to `deliver`, in order, without waiting.
    // The platform keeps no keys of its own: a key is the system's once it is delivered.
    // An empty key is one the PC keyboard cannot type (a character without a code page
    // 437 code), for the system to refuse.
    virtual void takeKeys(const KeySink& deliver) = 0;

    // Whether the keyboard has been quiet for a moment (TypingPauseMs): what is typed after
    // is not the rest of a paste that was still coming in.
    virtual bool typingPaused() const = 0;
    static constexpr int TypingPauseMs = 100;

    // Draws the frame on the screen now (only what changed) and sounds the bells rung
    // since the last frame.
    virtual void present(const TerminalFrame& frame) = 0;

    // Whether the last frame is 20 ms old or more, so that the next one is due: during
    // long work, and for a frame held back while only replies came.
    virtual bool frameDue() const = 0;

    // Sleeps until a key may be waiting, the serial device has something, a signal came
    // or a timer of the platform's own (the Esc timer, the session log's quiet timer) ran
    // out; the caller presents its frame first. A caller that holds back a frame of
    // replies alone (`frameHeld`) sleeps until that frame is due instead, a key, a signal
    // or bytes already waiting in the serial device ending it sooner: what the device
    // brings meanwhile waits for then.
    // `serial` may be null. Never spins.
    virtual void wait(const SerialDevice* serial, bool frameHeld) = 0;

    // Opens serial port settings.portNumber and gives the device. Fails with PortMissing
    // for a port the machine lacks, PortHeld for a port another program holds,
    // OwnTerminal for the program's own terminal, TimedOut when DSR does not come within
    // openTimeoutMs.
    virtual SerialStatus openSerial(const SerialSettings& settings,
                                    std::unique_ptr<SerialDevice>& device) = 0;

    virtual LocalTime localTime() = 0;

    // Makes what was written to the open file reach the disk (see syncToDisk), so that
    // what the operator saw stored survives a power cut.
    virtual FileStatus syncFile(const FileHandle& file) = 0;

    // The record of the session; null when none was asked for.
    virtual SessionLog* sessionLog() = 0;

    // How the instruction file is read.
    virtual FileReading& fileReading() = 0;

    // What port 1 or 2 stands for now. Only looks, and only for the record of the session:
    // finding a holder reads the lock files and /proc.
    virtual SerialPortFacts serialPortFacts(int portNumber) = 0;
};

}  // namespace platform
