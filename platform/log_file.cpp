/*
 * Builds one stamped line at a time and appends it to a descriptor, and keeps a countdown beside
 * it. writeLine() has stamp() restart the shared line_ buffer, adds the mark and the text, and
 * hands it to writeOut(); a failure there only updates the error fields, so the caller goes on.
 * The stamp follows the wall clock but the quiet timer the steady one, so setting the system time
 * does not move a running deadline.
 */
#include "platform/log_file.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

constexpr mode_t LogMode = 0644;

std::string secondText(const std::tm& local) {
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string millisecondText(int millisecond) {
    char text[16];
    std::snprintf(text, sizeof text, ".%03d", millisecond);
    return text;
}

}  // namespace

int LogFile::open(const std::string& path, std::unique_ptr<LogFile>& log) {
    int descriptor;
    do {
        // O_NOCTTY keeps a terminal from becoming the controlling one before isatty() below can
        // refuse it. O_NONBLOCK already counts here: a FIFO without a reader fails with ENXIO
        // instead of holding the open.
        descriptor =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                   LogMode);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return errno;
    FileHandle file(descriptor);
    if (isatty(descriptor) == 1) return ENOTTY;
    log.reset(new LogFile(std::move(file), path));
    return 0;
}

void LogFile::writeLine(char mark, std::string_view text) {
    stamp();
    line_.push_back(' ');
    line_.push_back(mark);
    line_.push_back(' ');
    line_.append(text);
    line_.push_back('\n');
    if (!writeOut(line_)) ++unwritten_;
}

// Starts line_ with the stamp of now.
void LogFile::stamp() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Tested for inequality, so a clock set back renews the prefix too.
    if (now.tv_sec != stampSecond_) {
        std::tm local{};
        localtime_r(&now.tv_sec, &local);
        stampPrefix_ = secondText(local);
        stampSecond_ = now.tv_sec;
    }
    line_.assign(stampPrefix_);
    line_.append(millisecondText(static_cast<int>(now.tv_nsec / 1'000'000)));
}

// The whole line or nothing more: a write that takes part of it and then fails leaves
// the part, and the line counts as unwritten.
bool LogFile::writeOut(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(file_.get(), bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so EIO stands in; a full pipe ends here with EAGAIN.
        if (firstError_ == 0) firstError_ = written < 0 ? errno : EIO;
        return false;
    }
    return true;
}

void LogFile::startQuietTimer(int ms) {
    quietRuns_ = true;
    quietDeadline_ = Clock::now() + std::chrono::milliseconds(ms);
}

void LogFile::stopQuietTimer() {
    quietRuns_ = false;
}

bool LogFile::quietTimerRanOut() const {
    return quietRuns_ && Clock::now() >= quietDeadline_;
}

int LogFile::quietTimerRemainingMs() const {
    if (!quietRuns_) return -1;
    // Rounded down, 0.4 ms left would give 0 while quietTimerRanOut() still says no, and a caller
    // waiting that long would spin.
    auto remaining = std::chrono::ceil<std::chrono::milliseconds>(quietDeadline_ - Clock::now());
    return remaining.count() > 0 ? static_cast<int>(remaining.count()) : 0;
}

std::string logStamp(const std::tm& local, int millisecond) {
    return secondText(local) + millisecondText(millisecond);
}

}  // namespace platform
