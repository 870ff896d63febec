// Files as a DOS operator names them, and what went wrong with them.
//
// Names. A name comes as the operator types it, in code page 437. `\` separates path
// components as `/` does. Each component is spelt in the locale's character set
// (platform/files/name_encoding.h); a name with a letter the locale cannot spell is not
// found. Typed names arrive upper-cased, but this file system is case-sensitive. So each
// component is looked up by its exact spelling first. If no entry has that spelling, the
// entry whose code page 437 form matches without regard to case is taken (ASCII letters,
// and the accented letters the code page has in both cases); when several match, the
// first in byte order wins. A component that matches nothing keeps its spelling, so a
// file about to be created gets the name as given.
//
// Faults. Every operation returns a FileStatus: the fault (None when it worked) and the
// errno behind it, kept for tests and diagnostics. The system turns a fault into the
// number the operator sees (core/fault_codes).
//
//   errno                              fault
//   ENOENT, last component missing     NotFound
//   ENOENT, a directory of the path    PathNotFound
//   ENOTDIR, ELOOP                     PathNotFound
//   EACCES, EPERM                      AccessRefused
//   EISDIR; a directory, FIFO, device  NotAFile
//     or socket where a file is wanted
//   EBADF on an open file              ReadOnly: written while open for reading only
//   (no descriptor at all)             NotOpen
//   EROFS, ETXTBSY, EBUSY              Locked: the medium or the file
//   ENAMETOOLONG, EINVAL, EILSEQ;      BadName
//     an empty name or one holding NUL
//   ENOSPC, EDQUOT, EFBIG              DiskFull
//   EMFILE, ENFILE                     TooManyFiles
//   EIO                                DeviceFailed
//   anything else                      OpenFailed when opening, TransferFailed when
//                                      reading or writing
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/file_handle.h"

namespace platform {

enum class FileFault {
    None,
    NotFound,
    PathNotFound,
    AccessRefused,
    NotAFile,
    ReadOnly,
    NotOpen,
    Locked,
    BadName,
    DiskFull,
    TooManyFiles,
    DeviceFailed,
    OpenFailed,
    TransferFailed,
};

struct FileStatus {
    FileFault fault = FileFault::None;
    int osError = 0;  // the errno behind it, 0 when there was none
    // NotAFile: what stood where a file was wanted ("a FIFO", "a character device", ...).
    const char* found = nullptr;

    bool ok() const { return fault == FileFault::None; }
};

enum class FileStep { Open, Read, Write };

// The fault for an errno met in the given step (the table above). ENOENT gives NotFound
// here; the open functions give PathNotFound when a name's directory is missing.
FileFault faultFor(int osError, FileStep step);

// Why it failed, in words, for the session log and the end-of-program message: the
// system's text for the errno, or what stood where a file was wanted.
std::string faultReason(const FileStatus& status);

// A name turned into a path on this file system.
struct ResolvedName {
    std::string path;
    // BadName for a name that cannot be a file name; NotFound (EILSEQ) for one with a
    // letter the locale cannot spell.
    FileStatus status;
    bool directoryMissing = false;  // a component before the last matched nothing
};

// Turns a typed name into a path, as described at the top.
ResolvedName resolveName(std::string_view name);

// Opens a file for reading. Only a regular file is accepted: a directory, a device or
// a pipe gives NotAFile (a pipe would block and a device might never end).
FileStatus openForReading(std::string_view name, FileHandle& file);

// Opens a file of records for reading and writing, creating it empty when it is missing.
// - Only a regular file is accepted. A directory, a device, a FIFO or a socket gives
//   NotAFile before anything is opened, so nothing is read from or written to it.
// - A file that cannot be created because its directory is gone (even the one the
//   program stood in) gives PathNotFound.
// - When writing is refused (a read-only file or medium: EACCES, EPERM, EROFS, ETXTBSY),
//   the file is opened for reading only and readOnly is set. `refusal`, when given, gets
//   the fault of the refused read-write open, for the writes that will fail. When reading
//   fails too, that fault is returned.
// - A symbolic link on the way is followed only when it is trusted
//   (platform/files/trusted_links.h); one that is not gives AccessRefused (EACCES), for
//   either kind of open. openForReading, above, follows every link: it only reads, and the
//   operator names the file.
FileStatus openRecordFile(std::string_view name, FileHandle& file, bool& readOnly,
                          FileStatus* refusal = nullptr);

// True when the name still leads to the open file (links followed as openRecordFile
// follows them). False when the file was removed, alone or with its directory, or the
// name now leads to another file or to nothing. When no descriptor is left to look
// (EMFILE, ENFILE), a file still linked somewhere counts as named.
bool stillNamedBy(const FileHandle& file, std::string_view name);

// Reads up to bytes.size() bytes at the offset; `got` is how many came, fewer only at
// the end of the file.
FileStatus readAt(const FileHandle& file, std::int64_t offset, std::span<char> bytes,
                  std::size_t& got);

// Writes all the bytes at the offset, straight to the file (no buffering).
FileStatus writeAt(const FileHandle& file, std::int64_t offset, std::span<const char> bytes);

// Makes what was written to the file reach the disk (fdatasync: its bytes and size, not
// its times), so a power cut afterwards loses none of it. A file with nothing to sync (a
// pipe, a device) succeeds at once.
FileStatus syncToDisk(const FileHandle& file);

// The size of the open file in bytes.
FileStatus fileSize(const FileHandle& file, std::int64_t& size);

// Reads the next bytes at the file position into the buffer; `got` is 0 only at the
// end of the file.
FileStatus readNext(const FileHandle& file, std::span<char> buffer, std::size_t& got);

}  // namespace platform
