// Opening a file the program writes without being led astray by a planted link.
//
// In a directory others may write (a shared project directory, or one of mode 1777 such
// as /tmp), anyone can put a symbolic link where the program expects its file. A program
// that follows it writes wherever the link leads, with its own rights.
//
// So the open here walks the path one name at a time, holding each directory open, and
// follows a link only when it is trusted:
// - it belongs to the user the program runs as, or
// - it belongs to the owner of the directory that holds it, or
// - that directory is writable by nobody else (neither its group nor others).
// An untrusted link ends the open with EACCES, as the kernel's protected-links rule does
// where it is on. Every link on the way is judged, including those a link leads to. Names
// that are not links are opened as open(2) opens them.
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform {

// What the walk saw, for a caller that judges the file it ends in as well.
struct TrustedOpen {
    struct stat directory {};  // the directory that holds the file opened
    bool linkRefused = false;  // it ended at a link that is not trusted
};

// open(path, flags, mode), following only trusted links; the descriptor, or -1 with errno
// set (EACCES for a link that is not trusted, ELOOP after too many links). `seen`, when
// given, tells what the walk saw.
int openFollowingTrustedLinks(const std::string& path, int flags, mode_t mode = 0666,
                              TrustedOpen* seen = nullptr);

// True when a file owned by `owner` may be trusted in `directory`: it is this user's or
// the directory owner's, or no one else may write the directory. The rule for links, and
// for files a program writes in a shared directory.
bool trustedIn(uid_t owner, const struct stat& directory);

// True for a plain file with more than one name in a directory that others may write.
// Anyone who may write the directory may have linked someone else's file there (where
// the kernel's protected-hardlinks rule is off), and the file's owner then says nothing
// of who put the name there.
bool linkedElsewhereIn(const struct stat& file, const struct stat& directory);

}  // namespace platform
