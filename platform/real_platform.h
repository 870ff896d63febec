// The platform of a real run: keys from the terminal the program was started from, the
// PC screen drawn into it, serial ports on termios devices, the system clock.
//
// Waiting blocks in poll() on the terminal, the serial device, the signal self-pipe, the
// key decoder's Esc timer, the time a held frame is due and the session log's quiet
// timer: an idle program uses no CPU. The session log's gathered lines are written before
// each frame and each wait, and SIGUSR1 reopens the log by its name.
// What poll() reported is acted on; a descriptor it did not report is not read. Between
// waits, during long work, the terminal and the self-pipe are looked at again at most
// every millisecond. One look reads at most 16 KiB of keys; the rest of a paste waits in
// the terminal for the next. A termination request
// (SIGTERM, SIGHUP, SIGINT, SIGQUIT, ...; a terminal that has gone away, as SIGHUP) makes
// wait() and takeKeys() throw TerminationRequest, and keep doing so; it also ends a frame
// held by a terminal that has stopped taking output (see SignalHandlers). The terminal is
// given back by shutdown() or the destructor, and by the crash signals' handlers. While the
// terminal is too small for the screen, what is typed is dropped, and Ctrl-C ends the
// program as SIGINT does.
//
// Job control is answered wherever the program is (a key wait, a run, a send waiting for
// the line): on SIGTSTP the terminal is given back as at the end, keys typed and not yet
// read are kept for the program, and it stops; once continued it takes the terminal
// again and draws the screen whole, and what it was doing goes on. A SIGCONT alone (after
// a SIGSTOP) draws the screen whole again.
#pragma once

#include <poll.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/display/terminal_renderer.h"
#include "platform/files/log_file.h"
#include "platform/keyboard/key_decoder.h"
#include "platform/platform.h"
#include "platform/ports/port_names.h"
#include "platform/process/signals.h"

namespace platform {

class RealPlatform : public Platform {
public:
    // Takes over the terminal; the serial ports open the paths given, where given. Throws
    // std::runtime_error when it cannot.
    explicit RealPlatform(PortPaths ports = {});
    ~RealPlatform() override;
    RealPlatform(const RealPlatform&) = delete;
    RealPlatform& operator=(const RealPlatform&) = delete;

    // Gives the terminal back; afterwards the caller may write its last words to
    // stderr. Frames presented later are not drawn. Safe to call more than once.
    void shutdown();

    // The record of the session from now on, which the caller keeps open for as long as
    // the platform lives; null: none.
    void useSessionLog(LogFile* log) { log_ = log; }

    void takeKeys(const KeySink& deliver) override;
    bool typingPaused() const override;
    void present(const TerminalFrame& frame) override;
    bool frameDue() const override;
    void wait(const SerialDevice* serial, bool frameHeld) override;
    SerialStatus openSerial(const SerialSettings& settings,
                            std::unique_ptr<SerialDevice>& device) override;
    LocalTime localTime() override;
    FileStatus syncFile(const FileHandle& file) override;
    SessionLog* sessionLog() override { return log_; }
    SerialPortFacts serialPortFacts(int portNumber) override;
    FileReading& fileReading() override { return diskReading(); }

private:
    using Clock = std::chrono::steady_clock;

    void lookAgainIfStale();
    void noteLook(const pollfd* entries);
    void readTerminal(const KeySink& deliver);
    void dropTypedBlind(const unsigned char* bytes, std::size_t count);
    void expireEscTimer(const KeySink& deliver);
    int escTimerRemainingMs() const;
    int frameDueInMs() const;
    int timersDueInMs(bool frameHeld) const;
    void takeSignals();
    void throwIfTerminated() const;
    void feedTerminalBytes(const unsigned char* bytes, std::size_t count, const KeySink& deliver);
    void stopUntilContinued();
    void keepTypedAhead();
    void feedTypedAhead(const KeySink& deliver);

    PortPaths ports_;
    SignalHandlers signals_;  // before the renderer: its way out relies on them
    TerminalRenderer renderer_;
    KeyDecoder decoder_;
    Clock::time_point lastByte_{};
    Clock::time_point lastFrame_{};
    Clock::time_point lastLook_{};   // when poll() last looked at the terminal and the self-pipe
    bool terminalReported_ = false;  // it found the terminal readable, not read since
    bool wakeReported_ = false;      // it found the self-pipe readable, not emptied since
    bool justWoke_ = false;          // no look at the keys since the last wait
    int termination_ = 0;            // the signal that asked the program to end; 0 while none has
    bool stopped_ = false;
    std::string typedAhead_;  // read from the terminal before a stop, not yet decoded
    LogFile* log_ = nullptr;
};

}  // namespace platform
