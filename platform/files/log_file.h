// The record of the session in a file (`korvex --log FILE`): one line of plain text per
// event, "2026-12-25 11:08:32.123 > MOVE 10".
//
// Opening. The file is opened once at the start, for appending. It is created with mode
// 0644 less the umask: the operator writes it, and whoever reviews the session may read
// it (it holds what went over the line, nothing secret). The open follows only trusted
// links (platform/files/trusted_links.h). In a directory others may write, it refuses a
// file or FIFO of another user, since a planted one would send the log wherever its owner
// chose. A regular file holds a write lock while it is the log, so one file logs one
// console at a time (/dev/null or a pipe may serve several).
//
// Writing. Lines are gathered and go out before the platform's next frame or next wait
// (or once 64 KiB are gathered), in one write(2) of whole lines. So what is shown is in
// the file before it is on the screen, and a flood of replies costs one write per frame,
// not one per line. The descriptor is non-blocking, so a pipe that stops taking output
// makes the write fail instead of holding the console. When a write takes only part of a
// batch, only whole lines stay: on a file the torn line is cut off again (ftruncate); on a
// pipe the rest of it goes first next time. Lines that could not be written are counted.
// The next batch that gets in starts with a line saying how many were lost and since when,
// and at the end the console says how many were lost in all (unwrittenLines).
//
// reopen() opens the file again by name, to rotate the log (SIGUSR1). The old file gets a
// line saying it ends, the new one a line saying the log goes on.
//
// The stamp is the local date and time to the millisecond. Its date and time to the
// second are formatted again only when the second changes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/file_handle.h"
#include "platform/platform.h"

namespace platform {

// Why a log could not be opened.
enum class LogRefusal {
    None,
    System,         // the system's reason, in osError
    Terminal,       // a terminal, which may be the serial line itself or the console's own
    UntrustedLink,  // a link of another user on the way, in a directory others may write
    OthersFile,     // a file or FIFO of another user, in a directory others may write
    OtherNames,     // a file with other names too, in a directory others may write
    Held,           // another running console keeps its record in it
};

struct LogOpening {
    LogRefusal refusal = LogRefusal::None;
    int osError = 0;
    pid_t holder = 0;        // Held: the process that holds the file's lock
    std::string holderName;  // its program's name, as the system gives it (raw)
    bool ok() const { return refusal == LogRefusal::None; }
};

// Why the log was refused, in words: "a link that another user owns, in a directory that
// others may write".
std::string logRefusalText(const LogOpening& opening);

class LogFile final : public SessionLog {
public:
    // Opens the log at `path` into `log`, as described at the top. Fails with the refusal.
    static LogOpening open(const std::string& path, std::unique_ptr<LogFile>& log);
    ~LogFile() override;

    // Gathers the line; it goes out at the next flush().
    void writeLine(char mark, std::string_view text) override;
    void startQuietTimer(int ms) override;
    void stopQuietTimer() override;
    bool quietTimerRanOut() const override;

    // Writes the gathered lines, in one write.
    void flush();

    // The lines a reopen writes: `closing` ends the old file, `opening` begins the new one.
    void setReopenLines(std::string closing, std::string opening);
    // Opens the file by its name again. When it cannot, the log goes on in the old file,
    // with a line that says why, and the refusal is returned.
    LogOpening reopen();

    // Milliseconds until the quiet timer runs out, rounded up: -1 while it does not run,
    // 0 once it has run out. For the platform's wait.
    int quietTimerRemainingMs() const;

    const std::string& path() const { return path_; }
    // The lines that could not be written, and the errno of the first of them.
    long unwrittenLines() const { return unwritten_; }
    int firstWriteError() const { return firstError_; }

private:
    using Clock = std::chrono::steady_clock;

    LogFile(FileHandle file, std::string path, bool seekable)
        : file_(std::move(file)), path_(std::move(path)), seekable_(seekable) {}
    void stamp(std::string& into);
    void loseFrom(std::string_view unwritten, int error);

    FileHandle file_;
    std::string path_;
    bool seekable_ = true;
    std::string pending_;        // whole lines gathered, not yet written
    std::string tornRest_;       // a pipe's: the rest of a line it took part of
    long lostSinceWritten_ = 0;  // lines lost since the last batch that went in
    std::string lostSince_;      // the stamp of the first of them
    int lostError_ = 0;          // and why
    std::string closingLine_;
    std::string openingLine_;
    std::time_t stampSecond_ = -1;  // the second that stampPrefix_ holds
    std::string stampPrefix_;       // "2026-12-25 11:08:32"
    bool quietRuns_ = false;
    Clock::time_point quietDeadline_{};
    long unwritten_ = 0;
    int firstError_ = 0;
};

// "2026-12-25 11:08:32.123": the stamp of a line at that local time and millisecond.
std::string logStamp(const std::tm& local, int millisecond);

// "CET, UTC+01:00": the local time zone now and its offset from UTC.
std::string localZoneText();
// The same for the local time `local`.
std::string zoneText(const std::tm& local);

}  // namespace platform
