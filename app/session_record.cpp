/*
 * Opens the session log and words the lines that frame a session in it, plus a closing notice
 * about lines that were lost. The log must be open before the begin and end lines are written.
 */
#include "app/session_record.h"

#include <cerrno>
#include <cstring>

#ifndef KORVEX_VERSION
#error "KORVEX_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace app {

namespace {

inline constexpr char SessionMark = '*';  // the console's own events

}  // namespace

std::unique_ptr<platform::LogFile> openSessionLog(const std::string& path, std::FILE* err) {
    std::unique_ptr<platform::LogFile> log;
    // The result is an error number, 0 for success; the log itself comes back through the second
    // argument.
    if (const int error = platform::LogFile::open(path, log); error != 0) {
        const char* reason = error == ENOTTY ? "a terminal or a serial line is no place for it"
                                             : std::strerror(error);
        std::fprintf(err, "korvex: cannot open the log '%s': %s\n", path.c_str(), reason);
        return nullptr;
    }
    return log;
}

void logSessionBegins(platform::SessionLog& log, const std::string& workingDirectory) {
    std::string line = "korvex " KORVEX_VERSION " begins";
    // An empty directory, which main passes when it cannot find the current one, drops the whole
    // "in" part.
    if (!workingDirectory.empty()) line += " in " + workingDirectory;
    log.writeLine(SessionMark, line);
}

void logSessionEnds(platform::SessionLog& log, std::string_view how) {
    log.writeLine(SessionMark, "korvex ends: " + std::string(how));
}

std::string unwrittenLinesNotice(const platform::LogFile& log) {
    const long lines = log.unwrittenLines();
    // The write error is consulted only when at least one line was lost.
    if (lines == 0) return {};
    return std::to_string(lines) + (lines == 1 ? " line" : " lines") +
           " could not be written to the log " + log.path() + ": " +
           std::strerror(log.firstWriteError());
}

}  // namespace app
