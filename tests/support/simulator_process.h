// The controller simulator (korvex-sim) as a child process of a test, run in the current
// directory with its standard output going to sim.out and its errors to sim.err there.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace support {

using namespace std::chrono_literals;

class SimulatorProcess {
public:
    // Starts the simulator with these arguments; a start that fails is a test failure.
    explicit SimulatorProcess(std::vector<std::string> arguments);
    ~SimulatorProcess() { stop(); }  // ends it with SIGTERM if it still runs
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Waits until `name` is a symbolic link that leads to a terminal; false when the
    // simulator ended without making one or `patience` ran out first.
    bool awaitLink(const std::string& name = "COM2", std::chrono::milliseconds patience = 10s);

    // Sends the simulator a signal, while it runs.
    void signal(int number) const;

    // Waits for the simulator to end: its exit status, or -1 when it did not exit normally.
    int awaitExit();

    // Ends the simulator with SIGTERM and waits for it, if it still runs.
    void stop();

private:
    pid_t pid_ = -1;
    int status_ = 0;
};

}  // namespace support
