// The platform of a real run: keys from the program's terminal, the PC screen drawn into
// it, serial ports on termios devices, and the system clock.
//
// Waiting. wait() blocks in one poll() on the terminal, the serial device and the signal
// self-pipe. Its time-out is the nearest of the Esc timer, the time a held frame is due
// and the session log's quiet timer. An idle program uses no CPU. Only descriptors that
// poll() reported are read. During long work, between waits, the terminal and the
// self-pipe are polled again at most once a millisecond. One look reads at most 16 KiB of
// keys; the rest of a paste stays in the terminal for the next look.
//
// The session log. Its gathered lines are written before each frame and each wait.
// SIGUSR1 reopens it by name.
//
// Ending. A termination signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT, ...), or a terminal that
// has gone away (taken as SIGHUP), makes wait() and takeKeys() throw TerminationRequest
// from then on. It also ends a frame write stuck on a terminal that has stopped taking
// output (see platform/process/signals.h). shutdown(), the destructor and the crash
// handlers give the terminal back. While the terminal is too small for the screen, typed
// keys are dropped, except Ctrl-C, which ends the program as SIGINT does.
//
// Job control works wherever the program is: a key wait, a run, a send waiting for the
// line. On SIGTSTP the terminal is given back as at the end, unread keys are kept, and the
// program stops. On SIGCONT it takes the terminal again, draws the whole screen, and goes
// on. A SIGCONT alone (after a SIGSTOP) just redraws the whole screen.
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
    // Takes over the terminal. A port given in `ports` opens that path. Throws
    // std::runtime_error when the terminal cannot be taken.
    explicit RealPlatform(PortPaths ports = {});
    ~RealPlatform() override;
    RealPlatform(const RealPlatform&) = delete;
    RealPlatform& operator=(const RealPlatform&) = delete;

    // Gives the terminal back, so the caller may then write its last words to stderr.
    // Later frames are not drawn. Safe to call more than once.
    void shutdown();

    // Sets the session log; null for none. The caller keeps it open while the platform
    // lives.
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
    Clock::time_point lastLook_{};   // when poll() last looked at the terminal and self-pipe
    bool terminalReported_ = false;  // poll() found the terminal readable; not read since
    bool wakeReported_ = false;      // poll() found the self-pipe readable; not emptied since
    bool justWoke_ = false;          // the keys not looked at since the last wait
    int termination_ = 0;            // the signal that asked the program to end; 0 for none
    bool stopped_ = false;
    std::string typedAhead_;  // read from the terminal before a stop, not yet decoded
    LogFile* log_ = nullptr;
};

}  // namespace platform
