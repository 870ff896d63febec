// The simulator's loop: sleeps in poll() on the line and a signal pipe, shows and logs
// what comes, answers each instruction, and hangs up when told to.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "tools/controller_sim/controller.h"
#include "tools/controller_sim/options.h"
#include "tools/controller_sim/pty_line.h"

namespace sim {

class Simulator {
public:
    // `signalFd` is the reading end of the pipe the signal handler writes the signal
    // numbers into; `logFd` is -1 without a log.
    Simulator(const Options& options, PtyLine& line, int signalFd, int logFd);

    // Runs until a signal ends it, or the line is hung up without --reconnect. Returns
    // the exit status.
    int run();

private:
    using Clock = std::chrono::steady_clock;

    void show(const std::string& text) const;
    void takeReceived();
    void answer(const Exchange& exchange);
    void sendQueued();
    void takeSignals();
    bool readyToHangUp() const;
    void hangUp();

    const Options& options_;
    PtyLine& line_;
    int signalFd_;
    int logFd_;
    Controller controller_;
    std::string outgoing_;
    std::size_t sentUpTo_ = 0;
    bool hangUpAsked_ = false;
    Clock::time_point askedAt_{};
    Clock::time_point lastWrite_{};
    bool ending_ = false;
    int status_ = 0;
};

}  // namespace sim
