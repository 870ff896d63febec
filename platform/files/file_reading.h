// Reading an open instruction file as it stands on the disk now. A streaming reader asks for
// the next bytes (holes skipped), for a look at the file (its size and change times), and
// for bytes read again at an offset.
//
// Holes. A hole of a sparse file reads as NULs, which take no room on the disk and which
// the reader drops. When a read brings only NULs, the file position jumps to the next data
// (lseek SEEK_DATA), so a hole of any size costs one read, not one per buffer. On a file
// system that cannot tell where the data is, the NULs are read a buffer at a time.
//
// The interface belongs to the platform, and the real one reads the disk. Tests use one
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

    // Reads the next bytes at the file position into `buffer`. `got` is 0 only at the end of
    // the file. `at` is the offset where the bytes begin, past any hole skipped before. Fails
    // with NotOpen, or with the read's error.
    virtual FileStatus readNext(const FileHandle& file, std::span<char> buffer, std::size_t& got,
                                std::int64_t& at) = 0;

    // What the open file is now. Fails with NotOpen, or with fstat's error.
    virtual FileStatus look(const FileHandle& file, FileLook& look) = 0;

    // Reads up to bytes.size() bytes at the offset and leaves the file position as it was.
    // Reads fewer only at the end of the file.
    virtual FileStatus readAt(const FileHandle& file, std::int64_t offset, std::span<char> bytes,
                              std::size_t& got) = 0;
};

// The real reading, from the disk.
FileReading& diskReading();

}  // namespace platform
