/*
 * Opens the session log and words its first and last lines, the lines for a reopen and the closing
 * notice. Paths, the zone and failure texts pass through shownText or appendShown before they join
 * a line. The entry opens the log, writes the beginning, runs the console, writes the end, and
 * asks for the notice after a flush.
 */
#include "app/session_record.h"

#include <cerrno>
#include <cstring>

#include "platform/text/shown_text.h"

#ifndef KORVEX_VERSION
#error "KORVEX_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace app {

namespace {

inline constexpr char SessionMark = '*';  // the console's own events

}  // namespace

std::unique_ptr<platform::LogFile> openSessionLog(const std::string& path, std::FILE* err) {
    std::unique_ptr<platform::LogFile> log;
    if (const platform::LogOpening opening = platform::LogFile::open(path, log); !opening.ok()) {
        const std::string shownPath = platform::shownText(path);
        const std::string reason = platform::shownText(platform::logRefusalText(opening));
        std::fprintf(err, "korvex: cannot open the log '%s': %s\n", shownPath.c_str(),
                     reason.c_str());
        return nullptr;
    }
    return log;
}

namespace {

std::string sessionText(std::string_view what, const std::string& workingDirectory,
                        const std::string& zone) {
    std::string line = "korvex " KORVEX_VERSION " ";
    line += what;
    if (!workingDirectory.empty()) {
        line += " in ";
        platform::appendShown(line, workingDirectory);
    }
    line += ", time zone ";
    platform::appendShown(line, zone);
    return line;
}

}  // namespace

std::string sessionBeginsText(const std::string& workingDirectory, const std::string& zone) {
    return sessionText("begins", workingDirectory, zone);
}

void logSessionBegins(platform::LogFile& log, const std::string& workingDirectory,
                      const std::string& zone) {
    log.writeLine(SessionMark, sessionBeginsText(workingDirectory, zone));
    const std::string shownPath = platform::shownText(log.path());
    // Both lines are handed over as finished text, so a reopened log repeats the directory and
    // zone of the session's start.
    log.setReopenLines(
        "the log goes on in a new file by the name " + shownPath,
        sessionText("goes on in this log, reopened by its name,", workingDirectory, zone));
}

void logSessionEnds(platform::SessionLog& log, std::string_view how) {
    std::string line = "korvex ends: ";
    platform::appendShown(line, how);  // a failure's text may hold a name from outside
    log.writeLine(SessionMark, line);
}

std::string unwrittenLinesNotice(const platform::LogFile& log) {
    const long lines = log.unwrittenLines();
    // Returns before the write error is looked up, which has a meaning only when a line failed.
    if (lines == 0) return {};
    const std::string shownPath = platform::shownText(log.path());
    return std::to_string(lines) + (lines == 1 ? " line" : " lines") +
           " could not be written to the log " + shownPath + ": " +
           std::strerror(log.firstWriteError());
}

}  // namespace app
