// The program's entry. A request on the command line (--help, --ports, ...) is answered
// without touching the terminal. Otherwise, with --log FILE, the session log is opened
// first; if it cannot be, the program ends with status 2. Then the real platform and the
// system's state are made, and the program runs until the operator confirms a quit. The
// ports open the devices the command line names. Every way out gives the terminal back
// before any last words go to stderr.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/core.h"
#include "app/session_record.h"
#include "core/errors.h"
#include "core/system.h"
#include "platform/process/write_within.h"
#include "platform/real_platform.h"

namespace {

// How long the last words wait for a terminal that has stopped taking output.
constexpr int LastWordsWaitMs = 300;

// What the program says when it ends for want of memory. By then it has given back what it
// held: the work's memory, the port (DTR dropped, the lock removed) and the terminal.
constexpr const char* OutOfMemoryText = "out of memory; the console has ended, start it again";

void sayOnStandardError(const std::string& message) {
    platform::writeWithin(STDERR_FILENO, "korvex: " + message + "\n", LastWordsWaitMs);
}

// Says the last words on stderr, and ends the session log with them.
void sayLastWords(platform::SessionLog* log, const std::string& message) {
    if (log != nullptr) app::logSessionEnds(*log, message);
    sayOnStandardError(message);
}

// Closes the files and the port on the way out. A failure there must not keep the program alive.
void closeQuietly(System& system) {
    try {
        app::closeAllChannels(system);
    } catch (...) {
    }
}

// Runs the program. Returns its exit status: the program's own after a quit, 128 plus the
// signal after a termination request, 1 after a fatal error or for want of memory.
int run(platform::RealPlatform& platform) {
    platform::SessionLog* log = platform.sessionLog();
    auto system = std::make_unique<System>(platform);
    try {
        int status = app::runProgram(*system);
        platform.shutdown();
        if (log != nullptr) app::logSessionEnds(*log, "the operator quit");
        return status;
    } catch (const platform::TerminationRequest& request) {
        closeQuietly(*system);
        platform.shutdown();
        if (const std::string& cut = system->port.cutNotice; !cut.empty()) sayOnStandardError(cut);
        sayLastWords(log, std::string("ended by signal ") + std::to_string(request.signal) + " (" +
                              strsignal(request.signal) + ")");
        return 128 + request.signal;
    } catch (const core::FatalError& failure) {
        closeQuietly(*system);
        platform.shutdown();
        sayLastWords(log, failure.message);
        return 1;
    } catch (const std::bad_alloc&) {
        closeQuietly(*system);
        system.reset();  // the work's memory freed before the last words
        platform.shutdown();
        sayLastWords(log, OutOfMemoryText);
        return 1;
    }
}

// Makes the real platform and runs the program on it. Returns what run returns, or 1 when
// the platform cannot be made or another failure ends the program.
int runConsole(const platform::PortPaths& portPaths, platform::LogFile* log) {
    std::optional<platform::RealPlatform> platform;
    try {
        platform.emplace(portPaths);
        platform->useSessionLog(log);
        return run(*platform);
    } catch (const std::bad_alloc&) {
        if (platform) platform->shutdown();
        sayLastWords(log, OutOfMemoryText);
        return 1;
    } catch (const std::exception& failure) {
        if (platform) platform->shutdown();
        sayLastWords(log, failure.what());
        return 1;
    }
}

std::string workingDirectory() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

}  // namespace

int main(int argc, char** argv) {
    app::CommandLine commandLine = app::parseCommandLine(argc, argv);
    if (commandLine.request != app::CommandLineRequest::RunConsole) {
        return app::answerCommandLine(commandLine, stdout, stderr);
    }
    std::unique_ptr<platform::LogFile> log;
    if (commandLine.logPath) {
        log = app::openSessionLog(*commandLine.logPath, stderr);
        if (log == nullptr) return 2;
        app::logSessionBegins(*log, workingDirectory(), platform::localZoneText());
    }
    const int status = runConsole(commandLine.portPaths, log.get());
    if (log != nullptr) {
        log->flush();
        if (std::string notice = app::unwrittenLinesNotice(*log); !notice.empty())
            sayOnStandardError(notice);
    }
    return status;
}
