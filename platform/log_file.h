// The record of the session in a file (`korvex --log FILE`): one line of plain text per
// event, appended as it happens, "2026-12-25 11:08:32.123 > MOVE 10".
//
// Principle of operation. The file is opened once at the start for appending (created with
// mode 0644, less the umask: the operator writes it, whoever reviews the session may read
// it; it holds what went over the line and nothing secret). Every line goes out in one
// write(2) of its own, so that what happened is on the disk before the console goes on: a
// crash or a power cut loses no line written, and with O_APPEND the lines of two consoles
// on one file never mix. The descriptor is non-blocking, so that a log on a pipe or a
// terminal that stops taking output never holds the console: such a write fails instead.
// A line that cannot be written is counted with the reason of the first; the console goes
// on, and says so once at the end (unwrittenLines).
//
// The stamp is the local date and time to the millisecond; the date and the time to the
// second are made again only when the second changes.
#pragma once

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_handle.h"
#include "platform/platform.h"

namespace platform {

class LogFile final : public SessionLog {
public:
    // Opens `path` for appending. Returns 0 and the log, or the errno that refused it:
    // ENOTTY for a terminal, which is refused, as it may be the serial line itself (the
    // controller would get the log) or the console's own terminal.
    static int open(const std::string& path, std::unique_ptr<LogFile>& log);

    void writeLine(char mark, std::string_view text) override;
    void startQuietTimer(int ms) override;
    void stopQuietTimer() override;
    bool quietTimerRanOut() const override;

    // Milliseconds until the quiet timer runs out, rounded up: -1 while it does not run,
    // 0 once it has run out. For the platform's wait.
    int quietTimerRemainingMs() const;

    const std::string& path() const { return path_; }
    // The lines that could not be written, and the errno of the first of them.
    long unwrittenLines() const { return unwritten_; }
    int firstWriteError() const { return firstError_; }

private:
    using Clock = std::chrono::steady_clock;

    LogFile(FileHandle file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}
    void stamp();
    bool writeOut(std::string_view bytes);

    FileHandle file_;
    std::string path_;
    std::string line_;              // the line being written; its buffer kept
    std::time_t stampSecond_ = -1;  // the second that stampPrefix_ holds
    std::string stampPrefix_;       // "2026-12-25 11:08:32"
    bool quietRuns_ = false;
    Clock::time_point quietDeadline_{};
    long unwritten_ = 0;
    int firstError_ = 0;
};

// "2026-12-25 11:08:32.123": the stamp of a line at that local time and millisecond.
std::string logStamp(const std::tm& local, int millisecond);

}  // namespace platform
