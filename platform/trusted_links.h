// Opening a file the program writes without being led astray by a planted link.
//
// In a directory that others may write (a shared project directory, or one of mode 1777
// such as /tmp), anyone can put a symbolic link where the program expects its file, and a
// program that follows it writes wherever the link leads, with its own rights. The open
// here walks the path one name at a time, each directory held open, and follows a link
// only when it is trusted:
// - it belongs to the user the program runs as, or
// - it belongs to the owner of the directory that holds it, or
// - that directory is writable by nobody else (neither its group nor others may write it).
// A link that is not trusted ends the open with EACCES, as the kernel's protected-links
// rule does where it is switched on; every link on the way is judged, those a link leads
// to included. Names that are not links are opened as open(2) opens them.
#pragma once

#include <string>

namespace platform {

// open(path, flags, 0666), following only trusted links; the descriptor, or -1 with errno
// set (EACCES for a link that is not trusted, ELOOP after too many links).
int openFollowingTrustedLinks(const std::string& path, int flags);

}  // namespace platform
