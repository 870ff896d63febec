#include "platform/files/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/files/trusted_links.h"
#include "platform/files/write_all.h"

namespace platform {

namespace {

constexpr mode_t LogMode = 0644;
// Once this much is gathered it goes out at once, so long work holds no more than this.
constexpr std::size_t MostGathered = std::size_t{64} * 1024;
constexpr char NoticeMark = '!';
constexpr std::size_t StampLength = 23;  // "2026-12-25 11:08:32.123"

std::string secondText(const std::tm& local) {
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Appends ".123", the milliseconds. It is made for every line, so it avoids a format
// string.
void appendMillisecond(std::string& into, int millisecond) {
    const char text[4] = {'.', static_cast<char>('0' + millisecond / 100 % 10),
                          static_cast<char>('0' + millisecond / 10 % 10),
                          static_cast<char>('0' + millisecond % 10)};
    into.append(text, sizeof text);
}

std::string programOf(pid_t process) {
    std::ifstream comm("/proc/" + std::to_string(process) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Locks the whole file for writing. When another console holds it, names that console.
LogOpening lockWhole(int descriptor) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(descriptor, F_SETLK, &lock) == 0) return {};
    const int error = errno;
    if (error != EACCES && error != EAGAIN) return {};  // a file that takes no lock: kept
    LogOpening held{LogRefusal::Held, error, 0, {}};
    if (::fcntl(descriptor, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) {
        held.holder = lock.l_pid;
        held.holderName = programOf(lock.l_pid);
    }
    return held;
}

// True for a file or FIFO owned by someone other than this user and the directory's
// owner, in a directory others may write. The kernel's rule for sticky directories,
// applied to every directory.
bool othersIn(const struct stat& file, const struct stat& directory) {
    return (S_ISREG(file.st_mode) || S_ISFIFO(file.st_mode)) && !trustedIn(file.st_uid, directory);
}

bool ownedByOther(const std::string& path) {
    TrustedOpen seen;
    FileHandle file(openFollowingTrustedLinks(path, O_PATH, 0, &seen));
    struct stat status {};
    return file.isOpen() && ::fstat(file.get(), &status) == 0 && othersIn(status, seen.directory);
}

LogOpening openLogFile(const std::string& path, FileHandle& file, bool& seekable) {
    // A file that is there is opened without O_CREAT first, so that it is judged here, with
    // the reason said, rather than refused by the kernel's own rule for shared directories.
    constexpr int Flags = O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK;
    TrustedOpen seen;
    FileHandle opened(openFollowingTrustedLinks(path, Flags, LogMode, &seen));
    if (!opened.isOpen() && errno == ENOENT && !seen.linkRefused)
        opened = FileHandle(openFollowingTrustedLinks(path, Flags | O_CREAT, LogMode, &seen));
    if (!opened.isOpen()) {
        const int error = errno;
        if (error == EACCES && seen.linkRefused) return {LogRefusal::UntrustedLink, error, 0, {}};
        // A FIFO with no reader: whose it is comes first.
        if (error == ENXIO && ownedByOther(path)) return {LogRefusal::OthersFile, EACCES, 0, {}};
        return {LogRefusal::System, error, 0, {}};
    }
    if (isatty(opened.get()) == 1) return {LogRefusal::Terminal, ENOTTY, 0, {}};
    struct stat status {};
    if (::fstat(opened.get(), &status) != 0) return {LogRefusal::System, errno, 0, {}};
    if (othersIn(status, seen.directory)) return {LogRefusal::OthersFile, EACCES, 0, {}};
    if (linkedElsewhereIn(status, seen.directory)) return {LogRefusal::OtherNames, EACCES, 0, {}};
    // Only a file is one console's record: /dev/null or a pipe may serve several.
    if (S_ISREG(status.st_mode)) {
        if (LogOpening lock = lockWhole(opened.get()); !lock.ok()) return lock;
    }
    seekable = S_ISREG(status.st_mode);
    file = std::move(opened);
    return {};
}

// Where the last whole line of `bytes` ends: 0 when none is whole.
std::size_t wholeLinesIn(std::string_view bytes) {
    const std::size_t end = bytes.rfind('\n');
    return end == std::string_view::npos ? 0 : end + 1;
}

long linesIn(std::string_view bytes) {
    return static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n'));
}

}  // namespace

std::string logRefusalText(const LogOpening& opening) {
    switch (opening.refusal) {
        case LogRefusal::None: return {};
        case LogRefusal::System: return std::strerror(opening.osError);
        case LogRefusal::Terminal: return "a terminal or a serial line is no place for it";
        case LogRefusal::UntrustedLink:
            return "it leads through a link that another user owns, in a directory that others "
                   "may write";
        case LogRefusal::OthersFile:
            return "it belongs to another user, in a directory that others may write";
        case LogRefusal::OtherNames:
            return "it has other names too (hard links), in a directory that others may write";
        case LogRefusal::Held:
            if (opening.holder <= 0) return "another console keeps its record in it";
            return "another console keeps its record in it: " +
                   (opening.holderName.empty() ? std::string("a program") : opening.holderName) +
                   " (process " + std::to_string(opening.holder) + ")";
    }
    return {};
}

LogOpening LogFile::open(const std::string& path, std::unique_ptr<LogFile>& log) {
    FileHandle file;
    bool seekable = true;
    LogOpening opening = openLogFile(path, file, seekable);
    if (opening.ok()) log.reset(new LogFile(std::move(file), path, seekable));
    return opening;
}

LogFile::~LogFile() {
    flush();
}

void LogFile::writeLine(char mark, std::string_view text) {
    stamp(pending_);
    pending_.push_back(' ');
    pending_.push_back(mark);
    pending_.push_back(' ');
    pending_.append(text);
    pending_.push_back('\n');
    if (pending_.size() >= MostGathered) flush();
}

// Appends the stamp of now to `into`.
void LogFile::stamp(std::string& into) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != stampSecond_) {
        std::tm local{};
        localtime_r(&now.tv_sec, &local);
        stampPrefix_ = secondText(local);
        stampSecond_ = now.tv_sec;
    }
    into.append(stampPrefix_);
    appendMillisecond(into, static_cast<int>(now.tv_nsec / 1'000'000));
}

void LogFile::flush() {
    if (pending_.empty() && tornRest_.empty()) return;
    std::string batch = std::exchange(tornRest_, {});
    const std::size_t noticeStart = batch.size();
    if (lostSinceWritten_ > 0 && !pending_.empty()) {
        stamp(batch);
        batch += std::string(" ") + NoticeMark + " " + std::to_string(lostSinceWritten_) +
                 (lostSinceWritten_ == 1 ? " line" : " lines") +
                 " could not be written to this log since " + lostSince_ + ": " +
                 std::strerror(lostError_) + "\n";
    }
    const std::size_t linesStart = batch.size();
    batch.append(pending_);
    pending_.clear();

    const WriteOutcome outcome = writeAll(file_.get(), batch);
    const std::size_t done = outcome.written;
    const int error = outcome.error;
    if (done == batch.size()) {
        if (linesStart > noticeStart) lostSinceWritten_ = 0;
        return;
    }
    // Only whole lines stay.
    std::size_t kept = wholeLinesIn(std::string_view(batch).substr(0, done));
    if (done > kept) {
        if (seekable_) {
            // Cut the torn line off. With O_APPEND the offset is where this write ended.
            const off_t end = ::lseek(file_.get(), 0, SEEK_CUR);
            if (end < 0 || ::ftruncate(file_.get(), end - static_cast<off_t>(done - kept)) != 0)
                kept = done;  // left as it is; counted as written
        } else {
            const std::size_t lineEnd = batch.find('\n', done);
            tornRest_ = batch.substr(done, lineEnd + 1 - done);
            kept = lineEnd + 1;
        }
    }
    if (linesStart > noticeStart && kept >= linesStart) lostSinceWritten_ = 0;
    loseFrom(std::string_view(batch).substr(std::max(kept, linesStart)), error);
}

// Counts the whole lines of `unwritten` as lost, from the stamp of the first.
void LogFile::loseFrom(std::string_view unwritten, int error) {
    const long lines = linesIn(unwritten);
    if (lines == 0) return;
    if (lostSinceWritten_ == 0) {
        lostSince_ = std::string(unwritten.substr(0, StampLength));
        lostError_ = error;
    }
    lostSinceWritten_ += lines;
    unwritten_ += lines;
    if (firstError_ == 0) firstError_ = error;
}

void LogFile::setReopenLines(std::string closing, std::string opening) {
    closingLine_ = std::move(closing);
    openingLine_ = std::move(opening);
}

LogOpening LogFile::reopen() {
    FileHandle file;
    bool seekable = true;
    struct stat before {};
    const bool known = ::fstat(file_.get(), &before) == 0;
    // The lock belongs to the process, per file. If the name still leads to this file,
    // closing a second descriptor for it would drop the lock.
    struct stat now {};
    if (known && ::stat(path_.c_str(), &now) == 0 && now.st_dev == before.st_dev &&
        now.st_ino == before.st_ino) {
        writeLine('*', openingLine_);
        flush();
        return {};
    }
    LogOpening opening = openLogFile(path_, file, seekable);
    if (!opening.ok()) {
        writeLine(NoticeMark, "the log cannot be opened again as " + path_ + ": " +
                                  logRefusalText(opening) + "; it goes on here");
        flush();
        return opening;
    }
    writeLine('*', closingLine_);
    flush();
    file_ = std::move(file);
    seekable_ = seekable;
    tornRest_.clear();
    writeLine('*', openingLine_);
    flush();
    return opening;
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
    auto remaining = std::chrono::ceil<std::chrono::milliseconds>(quietDeadline_ - Clock::now());
    return remaining.count() > 0 ? static_cast<int>(remaining.count()) : 0;
}

std::string logStamp(const std::tm& local, int millisecond) {
    std::string stamp = secondText(local);
    appendMillisecond(stamp, millisecond);
    return stamp;
}

std::string zoneText(const std::tm& local) {
    const long offset = local.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char text[80];
    std::snprintf(text, sizeof text, "%s, UTC%c%02ld:%02ld",
                  local.tm_zone != nullptr ? local.tm_zone : "?", offset < 0 ? '-' : '+',
                  minutes / 60, minutes % 60);
    return text;
}

std::string localZoneText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return zoneText(local);
}

}  // namespace platform
