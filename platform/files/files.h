// Files as a DOS operator names them, and what went wrong with them.
//
// Names. A name is taken as the operator types it, in code page 437: `\` separates path
// components as `/` does, and each component is spelt in the locale's character set
// (platform/files/name_encoding.h: ö is C3 B6 in a UTF-8 locale); a letter the locale cannot
// spell makes the name one that is not found. Since every typed name arrives
// upper-cased, each component is looked up on this case-sensitive file system by its
// exact spelling first and, when no entry has that spelling, as the entry of its
// directory that, shown in code page 437, matches without regard to case (the ASCII
// letters and the accented ones the code page has in both cases; when several match, the
// first in byte order). A component that matches nothing keeps its spelling, so that a
// file about to be created gets the name as given.
//
// Faults. Every operation returns a FileStatus: the fault (None when it worked) and the
// errno it came from, kept for tests and diagnostics. The system turns a fault into the
// number the operator is told (core/fault_codes).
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

// The fault of an errno met in the given step (the table above). ENOENT gives NotFound
// here; a name whose directory is missing gives PathNotFound through the open functions.
FileFault faultFor(int osError, FileStep step);

// Why it failed, in words, for the session log and the end-of-program message: the
// system's text of the errno, or what stood where a file was wanted.
std::string faultReason(const FileStatus& status);

// A name turned into a path on this file system.
struct ResolvedName {
    std::string path;
    // BadName for a name that cannot be a file name; NotFound (EILSEQ) for one with a
    // letter the locale cannot spell.
    FileStatus status;
    bool directoryMissing = false;  // a component before the last matched nothing
};

ResolvedName resolveName(std::string_view name);

// Opens a file for reading. Only a regular file is accepted: a directory, a device or
// a pipe gives NotAFile (a pipe would block and a device might never end).
FileStatus openForReading(std::string_view name, FileHandle& file);

// Opens a file of records for reading and writing, creating it empty when it is
// missing. Only a regular file is accepted: a directory, a device, a FIFO or a socket
// gives NotAFile before it is opened, so that nothing is read from or written to it. A
// file that cannot be created for want of its directory (one removed while the program
// stood in it, too) gives PathNotFound. When writing is refused (a read-only file or
// medium: EACCES, EPERM, EROFS, ETXTBSY) it is opened for reading only and readOnly is
// set; `refusal`, when given, then gets the fault of the refused read-write open, for
// the writes that will fail. When reading fails too, that fault is returned, which says
// why the file could not be had. A symbolic link on the way is followed only when it is
// trusted (see platform/files/trusted_links.h); one that is not gives AccessRefused (EACCES),
// whichever way the file is opened. A file for reading (above) follows every link: it
// is only read, and the operator names it.
FileStatus openRecordFile(std::string_view name, FileHandle& file, bool& readOnly,
                          FileStatus* refusal = nullptr);

// Whether the open file is still the one the name leads to (links followed as
// openRecordFile follows them): false when it has been removed, alone or with its
// directory, or the name now leads to another file or to nothing. A file still linked
// somewhere counts as named where no descriptor is left to look (EMFILE, ENFILE).
bool stillNamedBy(const FileHandle& file, std::string_view name);

// Reads up to bytes.size() bytes at the offset; `got` is how many came, fewer only
// at the end of the file.
FileStatus readAt(const FileHandle& file, std::int64_t offset, std::span<char> bytes,
                  std::size_t& got);

// Writes all the bytes at the offset, straight to the file (no buffering).
FileStatus writeAt(const FileHandle& file, std::int64_t offset, std::span<const char> bytes);

// Makes what was written to the file reach the disk (fdatasync: its bytes and its size,
// not its times), so that a power cut afterwards loses none of it. A file that keeps
// nothing to sync (a pipe, a device) needs nothing and succeeds.
FileStatus syncToDisk(const FileHandle& file);

// The size of the open file in bytes.
FileStatus fileSize(const FileHandle& file, std::int64_t& size);

// Reads the next bytes at the file position into the buffer; `got` is 0 only at the
// end of the file.
FileStatus readNext(const FileHandle& file, std::span<char> buffer, std::size_t& got);

}  // namespace platform
