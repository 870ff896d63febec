/*
 * Hands reads on to the real disk reading, numbering the sequential ones so that a test can step
 * in before each or make one fail, and changes files under a reader. The two functions that
 * rewrite content repeat their change until the file's change time differs, while cutting and
 * appending are done once. A stat, open, write or truncate that fails throws std::runtime_error.
 */
#include "tests/support/scripted_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace support {

namespace {

struct timespec changeTime(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path);
    return status.st_ctim;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void writeAt(int fd, std::int64_t offset, std::string_view bytes) {
    // A short write counts as a failure too. pwrite takes its own offset, so the descriptor's
    // position plays no part.
    if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) !=
        static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot write");
}

// Runs `change` on the file opened with `flags`, again until the file's change time has
// moved: the clock of the file system may tick more coarsely than the test runs.
template <typename Change>
void changeVisibly(const std::string& path, int flags, Change change) {
    // Taken once, ahead of the first attempt, so every attempt is compared with the untouched
    // file.
    const timespec before = changeTime(path);
    // `change` must leave the same content however often it runs. The 1000 attempts with 1 ms
    // between them give the clock at least a second to tick.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("cannot open " + path);
        change(fd);
        ::close(fd);
        if (!sameTime(changeTime(path), before)) return;
        ::usleep(1000);
    }
    throw std::runtime_error("the change time of " + path + " does not move");
}

}  // namespace

platform::FileStatus ScriptedReading::readNext(const platform::FileHandle& file,
                                               std::span<char> buffer, std::size_t& got,
                                               std::int64_t& at) {
    ++reads;
    // Called before the failure check, so the hook can still set failingRead to its own number and
    // fail this very read.
    if (beforeRead) beforeRead(reads);
    if (reads == failingRead) {
        // The disk is not asked here: `got` is zeroed and `at` keeps the caller's value.
        got = 0;
        return {platform::FileFault::DeviceFailed, EIO};
    }
    return platform::diskReading().readNext(file, buffer, got, at);
}

platform::FileStatus ScriptedReading::look(const platform::FileHandle& file,
                                           platform::FileLook& look) {
    return platform::diskReading().look(file, look);
}

platform::FileStatus ScriptedReading::readAt(const platform::FileHandle& file, std::int64_t offset,
                                             std::span<char> bytes, std::size_t& got) {
    return platform::diskReading().readAt(file, offset, bytes, got);
}

void overwriteInPlace(const std::string& path, std::int64_t offset, std::string_view bytes) {
    changeVisibly(path, O_WRONLY, [&](int fd) { writeAt(fd, offset, bytes); });
}

void truncateAndWrite(const std::string& path, std::string_view bytes) {
    // O_TRUNC empties the file again at each attempt. Three bytes written over a file of ten leave
    // three, where overwriteInPlace would leave ten.
    changeVisibly(path, O_WRONLY | O_TRUNC, [&](int fd) { writeAt(fd, 0, bytes); });
}

// A change of the size is seen whatever the change time says: done once.
void truncateTo(const std::string& path, std::int64_t size) {
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0)
        throw std::runtime_error("cannot truncate " + path);
}

void append(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    // Kept in a variable so that the descriptor is closed before the throw. Repeating this as
    // changeVisibly does would add the bytes twice.
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!written) throw std::runtime_error("cannot append to " + path);
}

}  // namespace support
