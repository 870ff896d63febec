/*
 * Turns typed names into paths, opens them, and moves bytes at an offset or at the file position,
 * reporting each failure as a FileStatus made from a fault and its errno. Both open functions
 * resolve the name first, open into a local handle, check with fstat what was really opened, and
 * only then move it to the caller's handle, which stays closed on failure. The transfer functions
 * refuse a closed handle before any system call and repeat calls that a signal interrupted.
 */
#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/files/name_encoding.h"
#include "platform/files/trusted_links.h"

namespace platform {

namespace {

FileStatus failure(int osError, FileStep step) {
    return {faultFor(osError, step), osError};
}

// The entry of the directory whose name, as code page 437 shows it, matches the typed
// component without regard to case; the first in byte order when several do.
std::optional<std::string> findIgnoringCase(const NameCharacters& characters,
                                            const std::string& directory,
                                            std::string_view component) {
    // An empty directory means a relative name's first component, looked up in the current
    // directory. A directory that cannot be listed counts as holding no match.
    DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) return std::nullopt;
    auto folded = [](std::string_view text) {
        std::string fold(text);
        // Both sides are folded as code page 437 bytes, so accented letters compare by the same
        // table as ASCII ones.
        for (char& c : fold) c = static_cast<char>(upperCaseCode(static_cast<std::uint8_t>(c)));
        return fold;
    };
    const std::string wanted = folded(component);
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        // Keeps the smallest match whatever order readdir uses: of "Readme" and "README" the
        // second wins, as 'E' (69) sorts before 'e' (101). It also saves converting names that
        // could not win.
        if (found && entryName >= *found) continue;
        std::optional<std::string> shown = characters.inCodePage437(entryName);
        // The entry's own bytes are copied, not their code page form, because the path must use
        // the name as the file system has it. The copy is needed since the next readdir may
        // overwrite the entry.
        if (shown && folded(*shown) == wanted) found = std::string(entryName);
    }
    ::closedir(listing);
    return found;
}

bool entryExists(const std::string& path) {
    struct stat status {};
    // lstat does not follow a link, so a dangling link counts as present and keeps its spelling.
    return ::lstat(path.c_str(), &status) == 0;
}

// Empty components are dropped: "/A//B/" gives "A" and "B", so the caller must restore a leading
// or trailing slash. The views point into the argument, which must outlive them.
std::vector<std::string_view> splitComponents(std::string_view path) {
    std::vector<std::string_view> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// What stands where a file was wanted, in words.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "something else";
}

FileStatus notAFile(mode_t mode) {
    // Only a directory has a fitting errno. The other kinds carry 0 and are told apart by the
    // words.
    return {FileFault::NotAFile, S_ISDIR(mode) ? EISDIR : 0, kindOf(mode)};
}

// The fault of a failed open. ENOENT is PathNotFound when the lookup found a directory
// of the path missing.
FileStatus openFailure(int osError, const ResolvedName& resolved) {
    if (osError == ENOENT && resolved.directoryMissing) return {FileFault::PathNotFound, osError};
    return failure(osError, FileStep::Open);
}

int openDescriptor(const std::string& path, int flags) {
    int descriptor;
    do {
        // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, so that the caller can
        // look at its type and refuse it. O_NOCTTY keeps a terminal from becoming the controlling
        // one.
        descriptor = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// A file the program writes: a link on its way is followed only when it is trusted.
int openGuardedDescriptor(const std::string& path, int flags) {
    return openFollowingTrustedLinks(path, flags | O_NOCTTY | O_NONBLOCK);
}

// Only these errors make openRecordFile try again for reading alone; others, such as EMFILE, are
// returned at once.
bool writingRefused(int osError) {
    return osError == EACCES || osError == EPERM || osError == EROFS || osError == ETXTBSY;
}

}  // namespace

// The step matters only for an errno not listed: ENOMEM gives OpenFailed when opening and
// TransferFailed otherwise. ENOENT alone cannot tell a missing file from a missing directory;
// openFailure makes that distinction.
FileFault faultFor(int osError, FileStep step) {
    switch (osError) {
        case ENOENT: return FileFault::NotFound;
        case ENOTDIR:
        case ELOOP: return FileFault::PathNotFound;
        case EACCES:
        case EPERM: return FileFault::AccessRefused;
        case EISDIR: return FileFault::NotAFile;
        // The transfer functions catch a closed handle earlier as NotOpen, so here EBADF means a
        // descriptor not open for that kind of access.
        case EBADF: return FileFault::ReadOnly;
        case EROFS:
        case ETXTBSY:
        case EBUSY: return FileFault::Locked;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ: return FileFault::BadName;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return FileFault::DiskFull;
        case EMFILE:
        case ENFILE: return FileFault::TooManyFiles;
        case EIO: return FileFault::DeviceFailed;
        default: return step == FileStep::Open ? FileFault::OpenFailed : FileFault::TransferFailed;
    }
}

std::string faultReason(const FileStatus& status) {
    // Tested first because a directory carries EISDIR as well, and the kind says more than the
    // errno's text.
    if (status.found != nullptr) return std::string("not a file but ") + status.found;
    if (status.osError != 0) return std::strerror(status.osError);
    return {};
}

// Builds the path component by component, each looked up in the directory already found. With only
// "/data/log.txt" on the disk, `\DATA\LOG.TXT` grows from "/" to "/data" to "/data/log.txt".
ResolvedName resolveName(std::string_view name) {
    ResolvedName resolved;
    // A NUL would end the name early in the system calls, which would then reach a different file.
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        resolved.status = {FileFault::BadName, 0};
        return resolved;
    }
    std::string typed(name);
    for (char& c : typed) {
        if (c == '\\') c = '/';
    }
    std::string& path = resolved.path;
    if (typed.front() == '/') path.push_back('/');
    const NameCharacters characters;
    std::vector<std::string_view> components = splitComponents(typed);
    for (std::size_t i = 0; i < components.size(); ++i) {
        std::optional<std::string> spelt = characters.inLocale(components[i]);
        // A letter the locale cannot spell is in no name on this file system.
        if (!spelt) {
            resolved.status = {FileFault::NotFound, EILSEQ};
            return resolved;
        }
        std::string component = std::move(*spelt);
        // Copied before the separator is added, and left empty for the first component of a
        // relative name, as findIgnoringCase expects.
        std::string directory = path;
        if (!path.empty() && path.back() != '/') path += '/';
        bool special = component == "." || component == "..";
        // Once a directory is missing nothing below it can exist, so the remaining components are
        // added as typed without a lookup.
        if (!special && !resolved.directoryMissing && !entryExists(path + component)) {
            if (std::optional<std::string> match =
                    findIgnoringCase(characters, directory, components[i])) {
                component = *match;
            } else if (i + 1 < components.size()) {
                resolved.directoryMissing = true;
            }
        }
        path += component;
    }
    // Restores the slash that splitting dropped, so that the system still takes the name as a
    // directory's. A lone "/" is already complete.
    if (typed.size() > 1 && typed.back() == '/') path += '/';
    return resolved;
}

FileStatus openForReading(std::string_view name, FileHandle& file) {
    file.close();
    ResolvedName resolved = resolveName(name);
    if (!resolved.status.ok()) return resolved.status;
    FileHandle opened(openDescriptor(resolved.path, O_RDONLY));
    if (!opened.isOpen()) return openFailure(errno, resolved);
    struct stat status {};
    if (::fstat(opened.get(), &status) != 0) return failure(errno, FileStep::Open);
    if (!S_ISREG(status.st_mode)) return notAFile(status.st_mode);
    int flags = ::fcntl(opened.get(), F_GETFL);
    // Non-blocking mode was wanted only for the open; later reads get the ordinary mode.
    if (flags >= 0) ::fcntl(opened.get(), F_SETFL, flags & ~O_NONBLOCK);
    file = std::move(opened);
    return {};
}

FileStatus openRecordFile(std::string_view name, FileHandle& file, bool& readOnly,
                          FileStatus* refusal) {
    file.close();
    readOnly = false;
    if (refusal != nullptr) *refusal = {};
    ResolvedName resolved = resolveName(name);
    if (!resolved.status.ok()) return resolved.status;
    // Look at what the name leads to before opening it. The open itself may act on a
    // device (a tape rewinds, a line's modem lines rise), and a FIFO would take the
    // records away. A name that leads nowhere yet is created below.
    // A name that another file's hard link may have put there is refused too.
    struct stat status {};
    // Outlives the block because the check after the real open uses its directory again. The block
    // itself closes the first descriptor before the second is opened.
    TrustedOpen seen;
    {
        FileHandle look(openFollowingTrustedLinks(resolved.path, O_PATH | O_NOCTTY, 0, &seen));
        // A failed look is not reported here: the name may not exist yet, and the open below gives
        // any lasting error.
        if (look.isOpen() && ::fstat(look.get(), &status) == 0) {
            if (!S_ISREG(status.st_mode)) return notAFile(status.st_mode);
            if (linkedElsewhereIn(status, seen.directory))
                return {FileFault::AccessRefused, EACCES};
        }
    }
    // Without O_TRUNC, so the records of an existing file are kept.
    FileHandle opened(openGuardedDescriptor(resolved.path, O_RDWR | O_CREAT));
    if (!opened.isOpen()) {
        // Saved at once, since the second open below changes errno while the first refusal is the
        // one to report.
        int refused = errno;
        // Creating a file gives ENOENT only when its directory is missing (even the one
        // the program stood in, removed).
        if (refused == ENOENT) return {FileFault::PathNotFound, refused};
        if (!writingRefused(refused)) return openFailure(refused, resolved);
        opened = FileHandle(openGuardedDescriptor(resolved.path, O_RDONLY));
        if (!opened.isOpen()) return openFailure(refused, resolved);
        readOnly = true;
        // The call still succeeds; this tells the caller why writing is not possible, e.g. Locked
        // for EROFS or AccessRefused for EACCES.
        if (refusal != nullptr) *refusal = failure(refused, FileStep::Write);
    }
    // Something else put in its place meanwhile is refused too.
    if (::fstat(opened.get(), &status) != 0) return failure(errno, FileStep::Open);
    if (!S_ISREG(status.st_mode) || linkedElsewhereIn(status, seen.directory)) {
        // The read-only fallback may have set both outputs, which must not describe a file that is
        // not handed over.
        readOnly = false;
        if (refusal != nullptr) *refusal = {};
        if (!S_ISREG(status.st_mode)) return notAFile(status.st_mode);
        return {FileFault::AccessRefused, EACCES};
    }
    int flags = ::fcntl(opened.get(), F_GETFL);
    if (flags >= 0) ::fcntl(opened.get(), F_SETFL, flags & ~O_NONBLOCK);
    file = std::move(opened);
    return {};
}

// Tells whether the name still leads to the very file held open. A deleted file has no links left,
// and one replaced under the same name has another inode; both give false.
bool stillNamedBy(const FileHandle& file, std::string_view name) {
    struct stat kept {};
    if (!file.isOpen() || ::fstat(file.get(), &kept) != 0 || kept.st_nlink == 0) return false;
    ResolvedName resolved = resolveName(name);
    if (!resolved.status.ok()) return false;
    // O_PATH needs no permission to read the file itself, only to reach it.
    FileHandle named(openGuardedDescriptor(resolved.path, O_PATH));
    // With no descriptor left to look with, a file that is still linked counts as named.
    if (!named.isOpen()) return errno == EMFILE || errno == ENFILE;
    struct stat now {};
    if (::fstat(named.get(), &now) != 0) return false;
    // Inode numbers are unique only within one device, so both must agree.
    return now.st_dev == kept.st_dev && now.st_ino == kept.st_ino;
}

FileStatus readAt(const FileHandle& file, std::int64_t offset, std::span<char> bytes,
                  std::size_t& got) {
    got = 0;
    if (!file.isOpen()) return {FileFault::NotOpen, EBADF};
    // A call may bring less than asked. If 60 of 100 bytes at offset 1000 arrive, the next round
    // asks for 40 at 1060. On an error `got` keeps the count already read.
    while (got < bytes.size()) {
        ssize_t count = ::pread(file.get(), bytes.data() + got, bytes.size() - got,
                                static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return failure(errno, FileStep::Read);
        if (count == 0) break;  // the end of the file
        got += static_cast<std::size_t>(count);
    }
    return {};
}

// Repeats short writes as readAt does. It is not atomic: after a failure, the bytes written by
// earlier rounds stay in the file.
FileStatus writeAt(const FileHandle& file, std::int64_t offset, std::span<const char> bytes) {
    if (!file.isOpen()) return {FileFault::NotOpen, EBADF};
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = ::pwrite(file.get(), bytes.data() + written, bytes.size() - written,
                                 static_cast<off_t>(offset + static_cast<std::int64_t>(written)));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return failure(errno, FileStep::Write);
        if (count == 0) return failure(ENOSPC, FileStep::Write);  // nothing more fits
        written += static_cast<std::size_t>(count);
    }
    return {};
}

// fdatasync waits for the data and the metadata needed to read it back, such as a new size, but
// not for the timestamps.
FileStatus syncToDisk(const FileHandle& file) {
    if (!file.isOpen()) return {FileFault::NotOpen, EBADF};
    int result;
    do {
        result = ::fdatasync(file.get());
    } while (result != 0 && errno == EINTR);
    if (result == 0 || errno == EINVAL || errno == EROFS) return {};  // nothing to sync
    return failure(errno, FileStep::Write);
}

FileStatus fileSize(const FileHandle& file, std::int64_t& size) {
    size = 0;
    if (!file.isOpen()) return {FileFault::NotOpen, EBADF};
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return failure(errno, FileStep::Read);
    size = status.st_size;
    return {};
}

// Makes one successful read and returns what came, even if the buffer is not full; the loop serves
// only EINTR. The buffer must not be empty, or the 0 bytes returned would look like the end of the
// file.
FileStatus readNext(const FileHandle& file, std::span<char> buffer, std::size_t& got) {
    got = 0;
    if (!file.isOpen()) return {FileFault::NotOpen, EBADF};
    for (;;) {
        ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return failure(errno, FileStep::Read);
        got = static_cast<std::size_t>(count);
        return {};
    }
}

}  // namespace platform
