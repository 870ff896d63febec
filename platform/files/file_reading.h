// Reading an open instruction file as it stands on the disk now, for a reader that streams
// through it: the next bytes (the holes of a sparse file skipped), a look at what the file
// is now (its size and its change times), and bytes read again where they were.
//
// Holes. A hole of a sparse file reads as NULs, which take no room on the disk and which
// the instruction format drops. A read that brought only NULs is followed by a jump to the
// next data (lseek SEEK_DATA), so that a hole of any size costs one read, not one per
// buffer; a file system that cannot tell where the data is reads the NULs one by one.
//
// The interface is the platform's (the real one reads the disk); tests put one in its place
// that fails where they ask (tests/support/scripted_reading.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/files/file_handle.h"
#include "platform/files/files.h"

namespace platform {

// What an open file is now: its size and when its bytes and its entry last changed.
struct FileLook {
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    bool operator==(const FileLook&) const = default;
};

class FileReading {
public:
    virtual ~FileReading() = default;

    // Reads the next bytes at the file position into `buffer`; `got` is 0 only at the end
    // of the file, and `at` is the offset where the bytes begin (beyond a hole skipped).
    virtual FileStatus readNext(const FileHandle& file, std::span<char> buffer, std::size_t& got,
                                std::int64_t& at) = 0;

    // What the open file is now.
    virtual FileStatus look(const FileHandle& file, FileLook& look) = 0;

    // Reads up to bytes.size() bytes at the offset, the file position unchanged; fewer only
    // at the end of the file.
    virtual FileStatus readAt(const FileHandle& file, std::int64_t offset, std::span<char> bytes,
                              std::size_t& got) = 0;
};

// The disk's.
FileReading& diskReading();

}  // namespace platform
