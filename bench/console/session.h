// One run of a program under test: a fresh temporary directory as its working
// directory, the serial line linked there, and the program in its own 80 x 25
// pseudo-terminal, read back through a terminal emulator. The benchmark waits on both
// sides at once: everything the program draws is read and counted as it comes, and
// everything it sends on the line is collected.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "bench/console/contender.h"
#include "bench/console/port_line.h"
#include "tests/e2e/terminal_session.h"

namespace bench {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline constexpr int ScreenRows = 25;
inline constexpr int ScreenColumns = 80;

// The program ended (or closed its terminal) while it was being measured.
struct ProgramEnded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A fresh directory under the system's temporary one, removed with all it holds.
struct TemporaryDirectory {
    TemporaryDirectory();  // throws std::runtime_error when it cannot
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    std::string path;
};

class Session {
public:
    // Starts the contender's command in a new directory holding the port link and, when
    // `settings` is not empty, a KORVEX.DAT of those bytes, as an earlier start left it.
    explicit Session(const Contender& contender, const std::string& settings = {});
    // Ends the program (the console as an operator quits it, a peer by SIGTERM; what
    // does not end is killed) and removes the directory.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& directory() const { return directory_.path; }
    int pid() const { return terminal_->pid(); }
    PortLine& port() { return *port_; }
    e2e::TerminalSession& terminal() { return *terminal_; }

    Clock::time_point started() const { return started_; }  // just before the fork
    std::optional<Clock::time_point> firstOutput() const { return firstOutput_; }
    Clock::time_point lastOutput() const { return lastOutput_; }
    Clock::time_point lastWire() const { return lastWire_; }
    std::uint64_t terminalBytes() const;  // written by the program to its terminal so far

    std::string wire;  // what the program sent on the line; the measurements clear it

    // How what the program draws reaches the terminal emulator. The emulator takes
    // microseconds a scrolled row, so where it would hold a program up it is fed later
    // or not at all: the benchmark itself then reads as fast as any terminal can.
    enum class Screen {
        Live,      // at once: the picture is current (start-up, waiting for a screen)
        Deferred,  // read and kept, fed when the mode changes again: exact, later
        Dropped,   // counted and let go: the picture is stale from here on
    };
    // Returns what was deferred and is fed now.
    std::string showScreen(Screen mode);

    // Waits until the program writes to its terminal or the line, until the line can
    // take more when `wantToSend`, or until `deadline`, and takes in what came. True when
    // the line can take more. Throws ProgramEnded.
    bool service(Clock::time_point deadline, bool wantToSend = false);

    void serviceFor(Clock::duration duration);
    // False when `patience` ran out before `done` held.
    bool serviceUntil(const std::function<bool()>& done, Clock::duration patience);
    // Until the program has read all it was sent and drawn nothing for `quiet`.
    bool awaitSettled(Clock::duration quiet, Clock::duration patience);

private:
    void readTerminal();
    void collectOwnReads();
    void quitConsole();

    TemporaryDirectory directory_;
    bool isConsole_;
    std::unique_ptr<PortLine> port_;
    std::unique_ptr<e2e::TerminalSession> terminal_;
    Clock::time_point started_;
    std::optional<Clock::time_point> firstOutput_;
    Clock::time_point lastOutput_;
    Clock::time_point lastWire_;
    std::uint64_t countedBytes_ = 0;  // terminal bytes read
    Screen screen_ = Screen::Live;
    std::string unseen_;  // read while deferred, not yet fed
};

}  // namespace bench
