// Test doubles for the platform: a scripted keyboard, a simulated controller on the
// serial port, a fixed clock, and screen helpers that read the real in-memory console.
//
// The script models an operator who presses the next key only when the program waits:
// each time the program would sleep, the next step of the script happens (a key is
// pressed, or an action runs). When the script is used up and the program waits again,
// ScriptEnded is thrown, which ends the scenario.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/platform.h"
#include "screen/console.h"
#include "tests/support/scripted_reading.h"

namespace support {

struct ScriptEnded {};

// The controller at the other end of the line. It outlives every open of the port.
struct SimulatedController {
    std::string wire;      // every byte the system sent, in order
    std::string outgoing;  // bytes sent by the controller, not yet taken by the system
    // Called for each CR-ended instruction (without its CR); its result is sent back.
    std::function<std::string(const std::string& instruction)> reply;
    // e.g. LineCondition: the next receive reports it
    platform::SerialFault faultOnNextReceive = platform::SerialFault::None;
    // e.g. TimedOut: every send fails with it
    platform::SerialFault sendFault = platform::SerialFault::None;
    // Set: each send puts this many of its bytes on the wire, then fails with cutFault:
    // Abandoned as when the program is asked to end and the line takes no more, TimedOut
    // as when the line stops taking bytes part way.
    std::optional<std::size_t> cutAfter;
    platform::SerialFault cutFault = platform::SerialFault::Abandoned;  // how the cut send fails
    bool hungUp = false;  // receive reports DeviceGone for good
    std::string flood;    // sent again at every receive while floodReceives > 0
    int floodReceives = 0;
    // Pieces sent one a receive, with no pause between them.
    std::deque<std::string> pieces;
    bool open = false;

    void say(std::string_view bytes) { outgoing.append(bytes); }

    std::string partial_;  // the instruction being received
};

// The record of the session in memory: each line as its mark, a blank and its text, without
// the stamp. Time passes only at a pause (a wait that takes the script's next step), so
// the quiet timer runs out at the first pause after it started.
class FakeSessionLog : public platform::SessionLog {
public:
    std::vector<std::string> lines;
    int quietMs = 0;  // the time the quiet timer was last started for

    void writeLine(char mark, std::string_view text) override;
    void startQuietTimer(int ms) override;
    void stopQuietTimer() override { quietRuns_ = false; }
    bool quietTimerRanOut() const override { return quietRuns_ && pausedSinceStart_; }
    void pause() { pausedSinceStart_ = true; }
    bool quietTimerRuns() const { return quietRuns_; }

private:
    bool quietRuns_ = false;
    bool pausedSinceStart_ = false;
};

class FakePlatform : public platform::Platform {
public:
    FakePlatform();

    // --- the script -----------------------------------------------------------------
    // One key per character (each a one-character key text).
    FakePlatform& type(std::string_view characters);
    // One key text (e.g. core::KeyQuit, core::KeyF1).
    FakePlatform& press(std::string_view key);
    // An action that runs when the program next waits, in script order.
    FakePlatform& then(std::function<void()> action);
    // A key pressed at once, ahead of the script (for keys pressed during long work).
    void pressNow(std::string_view key) { available_.emplace_back(key); }
    bool scriptDone() const { return script_.empty() && available_.empty(); }

    SimulatedController controller;
    platform::LocalTime clock;
    std::vector<platform::SerialSettings> opens;  // every successful openSerial
    // When set, openSerial fails with it, and with the errno openError.
    platform::SerialFault openFault = platform::SerialFault::None;
    int openError = 0;
    int waits = 0;      // how often the program slept
    int heldWaits = 0;  // ... holding a frame back
    int frames = 0;     // how often a frame was presented
    // What the last frames showed (up to 32), how much of the wire had gone out before
    // each, and after how many waits it went.
    struct Shown {
        platform::TerminalFrame frame;
        std::size_t wireBefore = 0;
        int waitsBefore = 0;
    };
    std::deque<Shown> shown;
    // Called with every frame presented, when set.
    std::function<void(const platform::TerminalFrame&)> onFrame;
    // Time stands still but at waits: when set, every frame is due (a pause came before).
    bool framesDue = false;
    // What each file sync found in the file (its first 4 KiB), in order; each sync fails
    // with syncFault when it is set.
    std::vector<std::string> synced;
    platform::FileStatus syncFault;
    // When set, a session log is kept in `log`.
    bool logging = false;
    // The instruction file's reading: the disk's, with the faults a test asks for.
    ScriptedReading reading;
    FakeSessionLog log;
    // What ports 1 and 2 stand for, and how often that was looked up.
    std::array<platform::SerialPortFacts, 2> portFacts = {
        platform::SerialPortFacts{"COM1", "/dev/pts/1", std::nullopt, {}},
        platform::SerialPortFacts{"COM2", "/dev/pts/2", std::nullopt, {}}};
    int portLookups = 0;

    // --- Platform -------------------------------------------------------------------
    void takeKeys(const platform::KeySink& deliver) override;
    // Time passes only at waits: the typing has paused once the program has waited since
    // the last key was taken, or when a test says so.
    bool typingPaused() const override { return typingPausedNow; }
    bool typingPausedNow = true;
    void present(const platform::TerminalFrame& frame) override;
    // A frame held back at a wait is due after it, until the next frame.
    bool frameDue() const override { return framesDue || heldFrameDue_; }
    void wait(const platform::SerialDevice* serial, bool frameHeld) override;
    platform::SerialStatus openSerial(const platform::SerialSettings& settings,
                                      std::unique_ptr<platform::SerialDevice>& device) override;
    platform::LocalTime localTime() override { return clock; }
    platform::FileStatus syncFile(const platform::FileHandle& file) override;
    platform::SessionLog* sessionLog() override { return logging ? &log : nullptr; }
    platform::SerialPortFacts serialPortFacts(int portNumber) override;
    platform::FileReading& fileReading() override { return reading; }

private:
    using Step = std::variant<std::string, std::function<void()>>;
    std::deque<Step> script_;
    std::deque<std::string> available_;
    bool heldFrameDue_ = false;
};

// The 80 characters of a row of a page, as code page 437 bytes.
std::string rowText(const screen::Console& console, int page, int row);
// Row text with trailing blanks removed.
std::string trimmedRow(const screen::Console& console, int page, int row);

// Makes a fresh temporary directory the current one for its lifetime.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const std::string& path() const { return path_; }
    // Writes a file in it (bytes as given).
    void write(const std::string& name, std::string_view bytes) const;
    std::string read(const std::string& name) const;

private:
    std::string path_;
    std::string previous_;
};

}  // namespace support
