// korvex-sim: a controller at the other end of a pseudo-terminal, for trying and testing
// the console without one. See --help.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "tools/controller_sim/options.h"
#include "tools/controller_sim/pty_line.h"
#include "tools/controller_sim/simulator.h"

namespace {

// The writing end of the signal pipe: the one thing the signal handler needs.
int signalPipeWriter = -1;

void onSignal(int number) {
    int saved = errno;
    auto byte = static_cast<unsigned char>(number);
    if (::write(signalPipeWriter, &byte, 1) < 0) {
        // A full pipe already holds a signal to act on.
    }
    errno = saved;
}

bool catchSignals(int& reader) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    reader = ends[0];
    signalPipeWriter = ends[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigaction(number, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    sim::Options options;
    std::string error;
    if (!sim::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "korvex-sim: %s\n", error.c_str());
        return 2;
    }
    if (options.help || options.version) {
        std::fputs((options.help ? sim::helpText() : sim::versionText()).c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    int logFd = -1;
    if (!options.logPath.empty()) {
        logFd = ::open(options.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (logFd < 0) {
            std::perror(("korvex-sim: " + options.logPath).c_str());
            return 1;
        }
    }
    int signalReader = -1;
    if (!catchSignals(signalReader)) {
        std::perror("korvex-sim: pipe");
        return 1;
    }
    try {
        sim::PtyLine line(options.linkName);
        sim::Simulator simulator(options, line, signalReader, logFd);
        return simulator.run();
    } catch (const std::runtime_error& failure) {
        std::fprintf(stderr, "korvex-sim: %s\n", failure.what());
        return 1;
    }
}
