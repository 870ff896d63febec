/*
 * Reads an open file through the platform's plain read functions and adds two things: the offset
 * at which each block began, and a jump over the hole when a block held only NULs. The jump moves
 * the descriptor's own file position, so it takes effect on the next read. One stateless object
 * serves all callers.
 */
#include "platform/files/file_reading.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

FileStatus readFailure(int osError) {
    return {faultFor(osError, FileStep::Read), osError};
}

std::int64_t nanoseconds(const timespec& time) {
    // The cast comes before the multiplication, which is then done in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// True for an empty span too, which is why the caller tests the count first.
bool onlyNuls(std::span<const char> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

class DiskReading final : public FileReading {
public:
    FileStatus readNext(const FileHandle& file, std::span<char> buffer, std::size_t& got,
                        std::int64_t& at) override {
        got = 0;
        at = 0;
        if (!file.isOpen()) return {FileFault::NotOpen, EBADF};
        // Taken before the read, which moves the position past the bytes it returns.
        const off_t position = ::lseek(file.get(), 0, SEEK_CUR);
        if (FileStatus status = platform::readNext(file, buffer, got); !status.ok()) return status;
        at = position < 0 ? 0 : position;
        // The NULs just read are still handed over. With a 4096-byte buffer and a hole from 0 to
        // 1048576, this call gives 4096 NULs at 0 and the next one starts at 1048576.
        if (got > 0 && onlyNuls(buffer.first(got))) skipHole(file);
        return {};
    }

    FileStatus look(const FileHandle& file, FileLook& look) override {
        if (!file.isOpen()) return {FileFault::NotOpen, EBADF};
        struct stat status {};
        if (::fstat(file.get(), &status) != 0) return readFailure(errno);
        look = {status.st_size, nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)};
        return {};
    }

    FileStatus readAt(const FileHandle& file, std::int64_t offset, std::span<char> bytes,
                      std::size_t& got) override {
        return platform::readAt(file, offset, bytes, got);
    }

private:
    // Moves the file position to the next data, or to the end when only a hole is left.
    // Where the file system cannot say (EINVAL), the position stays and the NULs are read.
    static void skipHole(const FileHandle& file) {
        const off_t position = ::lseek(file.get(), 0, SEEK_CUR);
        if (position < 0) return;
        const off_t data = ::lseek(file.get(), position, SEEK_DATA);
        if (data >= 0) return;  // there already, or moved there
        // ENXIO means that no data follows. At the end of the file the next read returns 0 bytes,
        // which the caller takes as the end.
        if (errno == ENXIO)
            ::lseek(file.get(), 0, SEEK_END);
        else
            ::lseek(file.get(), position, SEEK_SET);
    }
};

}  // namespace

FileReading& diskReading() {
    static DiskReading reading;
    return reading;
}

}  // namespace platform
