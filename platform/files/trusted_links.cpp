#include "platform/files/trusted_links.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string_view>

#include "platform/files/file_handle.h"

namespace platform {

namespace {

// As many links as the kernel follows in one path.
constexpr int MostLinks = 40;

// Puts the names of `path` in front of those still to walk; a trailing slash becomes ".",
// so that what it ends in must be a directory.
void walkFirst(std::string_view path, std::deque<std::string>& names) {
    std::deque<std::string> first;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) first.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (!path.empty() && path.back() == '/') first.emplace_back(".");
    names.insert(names.begin(), first.begin(), first.end());
}

int openAt(int directory, const char* name, int flags, mode_t mode = 0666) {
    int descriptor;
    do {
        descriptor = ::openat(directory, name, flags | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// True, with `target` set to where the link leads, when the link is trusted; else false
// with errno set.
bool trustedTarget(int directory, int link, std::string& target, TrustedOpen& seen) {
    struct stat linkStatus {};
    struct stat directoryStatus {};
    if (::fstat(link, &linkStatus) != 0 || ::fstat(directory, &directoryStatus) != 0) return false;
    if (!trustedIn(linkStatus.st_uid, directoryStatus)) {
        seen.linkRefused = true;
        errno = EACCES;
        return false;
    }
    // Read from the link that was judged, not from whatever bears its name by now.
    char bytes[PATH_MAX];
    ssize_t length = ::readlinkat(link, "", bytes, sizeof bytes);
    if (length < 0) return false;
    if (length == 0 || static_cast<std::size_t>(length) == sizeof bytes) {
        errno = length == 0 ? ENOENT : ENAMETOOLONG;
        return false;
    }
    target.assign(bytes, static_cast<std::size_t>(length));
    return true;
}

}  // namespace

bool linkedElsewhereIn(const struct stat& file, const struct stat& directory) {
    return S_ISREG(file.st_mode) && file.st_nlink > 1 &&
           (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool trustedIn(uid_t owner, const struct stat& directory) {
    if (owner == ::geteuid() || owner == directory.st_uid) return true;
    return (directory.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int openFollowingTrustedLinks(const std::string& path, int flags, mode_t mode, TrustedOpen* seen) {
    TrustedOpen ignored;
    TrustedOpen& walk = seen != nullptr ? *seen : ignored;
    walk = {};
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::deque<std::string> names;
    walkFirst(path, names);
    FileHandle directory(openAt(AT_FDCWD, path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY));
    if (!directory.isOpen()) return -1;
    int links = 0;
    while (!names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        const bool last = names.empty();
        // Never through a link: a link is opened as itself, to be judged. The last name
        // is opened as asked, which fails with ELOOP when it is a link.
        FileHandle opened(
            openAt(directory.get(), name.c_str(), (last ? flags : O_PATH) | O_NOFOLLOW, mode));
        const bool refusedAsLink = !opened.isOpen() && last && errno == ELOOP;
        if (refusedAsLink)
            opened = FileHandle(openAt(directory.get(), name.c_str(), O_PATH | O_NOFOLLOW));
        if (!opened.isOpen()) return -1;
        struct stat status {};
        if (::fstat(opened.get(), &status) != 0) return -1;
        if (refusedAsLink && !S_ISLNK(status.st_mode)) {
            errno = ELOOP;  // replaced meanwhile: given up rather than raced
            return -1;
        }
        if (S_ISLNK(status.st_mode)) {
            std::string target;
            if (++links > MostLinks) {
                errno = ELOOP;
                return -1;
            }
            if (!trustedTarget(directory.get(), opened.get(), target, walk)) return -1;
            walkFirst(target, names);
            if (target.front() == '/') {
                directory = FileHandle(openAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY));
                if (!directory.isOpen()) return -1;
            }
            continue;
        }
        if (last) {
            if (::fstat(directory.get(), &walk.directory) != 0) return -1;
            return opened.release();
        }
        if (!S_ISDIR(status.st_mode)) {
            errno = ENOTDIR;
            return -1;
        }
        directory = std::move(opened);
    }
    errno = ENOENT;  // not reached: the walk ends at its last name
    return -1;
}

}  // namespace platform
