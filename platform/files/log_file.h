// The record of the session in a file (`korvex --log FILE`): one line of plain text per
// event, "2026-12-25 11:08:32.123 > MOVE 10".
//
// Principle of operation. The file is opened once at the start for appending (created with
// mode 0644, less the umask: the operator writes it, whoever reviews the session may read
// it; it holds what went over the line and nothing secret). The open follows only trusted
// links, and in a directory that others may write it takes no file of another user: a
// planted link, file or FIFO would have the record written wherever its owner chose. The
// open file holds a write lock for as long as it is the log, so that one file is the record
// of one console at a time.
//
// Lines are gathered and go out together before the platform's next frame or its next
// wait (or once 64 KiB are gathered), in one write(2) of whole lines: what is shown is in
// the file before the screen shows it, and a flood of replies costs a write per frame, not
// one per line.
// The descriptor is non-blocking, so that a log on a pipe that stops taking output never
// holds the console: such a write fails instead. A write that takes part of a batch keeps
// its whole lines only: on a file the torn line is cut off again (ftruncate), on a pipe the
// rest of it goes first next time. Lines that could not be written are counted; the next
// batch that goes in starts with a line that says how many were lost and since when, and
// the console says once at the end how many there were in all (unwrittenLines).
//
// reopen() starts the file anew by its name, for a rotation of the log (SIGUSR1): the old
// file gets a line that it ends, the new one a line that it goes on.
//
// The stamp is the local date and time to the millisecond; the date and the time to the
// second are made again only when the second changes.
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
    Held,           // another running console keeps its record in it
};

struct LogOpening {
    LogRefusal refusal = LogRefusal::None;
    int osError = 0;
    pid_t holder = 0;        // Held: the process that holds the file's lock
    std::string holderName;  // its program's name, as the system gives it (raw)
    bool ok() const { return refusal == LogRefusal::None; }
};

// Why, in words: "a link that another user owns, in a directory that others may write".
std::string logRefusalText(const LogOpening& opening);

class LogFile final : public SessionLog {
public:
    static LogOpening open(const std::string& path, std::unique_ptr<LogFile>& log);
    ~LogFile() override;

    // Gathered; the line goes out at the next flush().
    void writeLine(char mark, std::string_view text) override;
    void startQuietTimer(int ms) override;
    void stopQuietTimer() override;
    bool quietTimerRanOut() const override;

    // Writes the lines gathered, in one write.
    void flush();

    // The lines that a reopen writes: `closing` ends the old file, `opening` begins the new.
    void setReopenLines(std::string closing, std::string opening);
    // Opens the file by its name again. When it cannot, the log goes on in the file it had,
    // with a line that says why; the refusal is returned.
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
std::string zoneText(const std::tm& local);

}  // namespace platform
