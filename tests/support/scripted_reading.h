// The disk's file reading with faults and changes where a test asks for them: a read that
// fails, something done to the file before a given read, the reads counted. Also the ways
// a file is changed under a reader as editors and copying tools change it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/file_reading.h"

namespace support {

class ScriptedReading final : public platform::FileReading {
public:
    int reads = 0;        // readNext calls so far
    int failingRead = 0;  // the readNext (from 1) that fails with EIO; 0 for none
    // Called before each readNext with its number (from 1).
    std::function<void(int read)> beforeRead;

    platform::FileStatus readNext(const platform::FileHandle& file, std::span<char> buffer,
                                  std::size_t& got, std::int64_t& at) override;
    platform::FileStatus look(const platform::FileHandle& file, platform::FileLook& look) override;
    platform::FileStatus readAt(const platform::FileHandle& file, std::int64_t offset,
                                std::span<char> bytes, std::size_t& got) override;
};

// Writes `bytes` over the file from `offset` on, its length kept beyond them (as dd
// conv=notrunc or rsync --inplace do), and makes sure its change time moved.
void overwriteInPlace(const std::string& path, std::int64_t offset, std::string_view bytes);
// Empties the file and writes it anew under the same name, as nano saves.
void truncateAndWrite(const std::string& path, std::string_view bytes);
// Cuts the file to `size` bytes.
void truncateTo(const std::string& path, std::int64_t size);
// Appends to the file.
void append(const std::string& path, std::string_view bytes);

}  // namespace support
