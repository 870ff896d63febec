// The program's entry: the real platform, the system's state, then the program until a
// confirmed quit. Every way out gives the terminal back before any last words go to
// stderr. The ports open the devices the command line names; a request on the command
// line (--help, --ports, ...) is answered instead and the terminal is not touched.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/core.h"
#include "app/errors.h"
#include "app/system.h"
#include "platform/real_platform.h"
#include "platform/write_within.h"

namespace {

// How long the last words wait for a terminal that has stopped taking output.
constexpr int LastWordsWaitMs = 300;

void sayLastWords(const std::string& message) {
    platform::writeWithin(STDERR_FILENO, "korvex: " + message + "\n", LastWordsWaitMs);
}

// Closes what is open on the way out; a failure there must not keep the program alive.
void closeQuietly(System& system) {
    try {
        app::closeAllChannels(system);
    } catch (...) {
    }
}

int run(platform::RealPlatform& platform) {
    auto system = std::make_unique<System>(platform);
    try {
        int status = app::runProgram(*system);
        platform.shutdown();
        return status;
    } catch (const platform::TerminationRequest& request) {
        closeQuietly(*system);
        platform.shutdown();
        sayLastWords(std::string("ended by signal ") + std::to_string(request.signal) + " (" +
                     strsignal(request.signal) + ")");
        return 128 + request.signal;
    } catch (const app::FatalError& failure) {
        closeQuietly(*system);
        platform.shutdown();
        sayLastWords(failure.message);
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    app::CommandLine commandLine = app::parseCommandLine(argc, argv);
    if (commandLine.request != app::CommandLineRequest::RunConsole) {
        return app::answerCommandLine(commandLine, stdout, stderr);
    }
    std::optional<platform::RealPlatform> platform;
    try {
        platform.emplace(commandLine.portPaths);
        return run(*platform);
    } catch (const std::exception& failure) {
        if (platform) platform->shutdown();
        sayLastWords(failure.what());
        return 1;
    }
}
