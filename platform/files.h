// Files as a DOS operator names them, and the system's error codes for their failures.
//
// Names. A name is taken as the operator types it: `\` separates path components as `/`
// does, and since every typed name arrives upper-cased, each component is looked up on
// this case-sensitive file system by its exact spelling first and, when no entry has
// that spelling, as the entry of its directory that matches without regard to case
// (ASCII letters; when several match, the first in byte order). A component that
// matches nothing keeps its spelling, so that a file about to be created gets the name
// as given.
//
// Error codes. Every operation returns a FileStatus: the system's code (0 when it
// worked) and the errno it came from, kept for tests and diagnostics.
//
//   errno                              code  meaning to the operator
//   ENOENT, last component missing      53   "file not found"
//   ENOENT, a directory of the path     76   "path not found"
//   ENOTDIR, ELOOP                      76   "path not found"
//   EACCES, EPERM                       75   access to the file or a directory refused
//   EISDIR; a directory or other non-   75   a directory where a file is wanted
//     file opened for reading
//   EBADF on an open file               75   written while open for reading only
//   (no descriptor at all)              52   "file not open"
//   EROFS, ETXTBSY, EBUSY               70   the medium or the file is locked
//   ENAMETOOLONG, EINVAL, EILSEQ;       64   "illegal filename"
//     an empty name or one holding NUL
//   ENOSPC, EDQUOT, EFBIG               61   disk full
//   EMFILE, ENFILE                      67   too many files
//   EIO                                 57   "device I/O error"
//   anything else: 75 when opening, 57 when reading or writing
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_handle.h"

namespace platform {

struct FileStatus {
    int code = 0;     // the system's error code, 0 when the operation worked
    int osError = 0;  // the errno behind it, 0 when there was none

    bool ok() const { return code == 0; }
};

enum class FileStep { Open, Read, Write };

// The system's code for an errno met in the given step (the table above). ENOENT gives
// 53 here; a name whose directory is missing gives 76 through the open functions.
int errorCodeFor(int osError, FileStep step);

// A name turned into a path on this file system.
struct ResolvedName {
    std::string path;
    FileStatus status;              // 64 for a name that cannot be a file name
    bool directoryMissing = false;  // a component before the last matched nothing
};

ResolvedName resolveName(std::string_view name);

// Opens a file for reading. Only a regular file is accepted: a directory, a device or
// a pipe gives 75 (a pipe would block and a device might never end).
FileStatus openForReading(std::string_view name, FileHandle& file);

// Opens a file of records for reading and writing, creating it empty when it is
// missing. When writing is refused (a read-only file or medium: EACCES, EPERM, EROFS,
// ETXTBSY) it is opened for reading only and readOnly is set. When that fails too,
// the code of the refused read-write open is returned, which says why the file could
// not be had.
FileStatus openRecordFile(std::string_view name, FileHandle& file, bool& readOnly);

// Reads up to bytes.size() bytes at the offset; `got` is how many came, fewer only
// at the end of the file.
FileStatus readAt(const FileHandle& file, std::int64_t offset, std::span<char> bytes,
                  std::size_t& got);

// Writes all the bytes at the offset, straight to the file (no buffering).
FileStatus writeAt(const FileHandle& file, std::int64_t offset, std::span<const char> bytes);

// The size of the open file in bytes.
FileStatus fileSize(const FileHandle& file, std::int64_t& size);

// Reads the next bytes at the file position into the buffer; `got` is 0 only at the
// end of the file.
FileStatus readNext(const FileHandle& file, std::span<char> buffer, std::size_t& got);

}  // namespace platform
