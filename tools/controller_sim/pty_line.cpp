/*
 * Makes a pseudo-terminal and keeps a symbolic link to its slave. create() must come before
 * link(), which needs the slave's path. hangUp() closes both descriptors but leaves the link in
 * place; reconnect() then puts a new one over it, and the destructor removes it.
 */
#include "tools/controller_sim/pty_line.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace sim {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

PtyLine::PtyLine(std::string linkName) : linkName_(std::move(linkName)) {
    struct stat entry {};
    // lstat, not stat: a link with no target must be seen as a link and not as a free name.
    if (lstat(linkName_.c_str(), &entry) == 0 && !S_ISLNK(entry.st_mode)) {
        throw std::runtime_error(linkName_ +
                                 " exists and is not a symbolic link; not replacing it");
    }
    create();
    link();
}

PtyLine::~PtyLine() {
    hangUp();
    removeLinkIfOurs();
}

void PtyLine::create() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) fail("unlocking the pseudo-terminal");
    const char* name = ptsname(master_);
    if (name == nullptr) fail("ptsname");
    slavePath_ = name;
    heldSlave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (heldSlave_ < 0) fail("opening " + slavePath_);
    termios raw{};
    if (tcgetattr(heldSlave_, &raw) != 0) fail("tcgetattr");
    cfmakeraw(&raw);
    // Set before the link is made, so a program that comes in through the link does not meet echo
    // or CR mapping.
    if (tcsetattr(heldSlave_, TCSANOW, &raw) != 0) fail("tcsetattr");
}

// Made under a temporary name and renamed into place, so that the link is never missing
// or half made while it is replaced.
void PtyLine::link() const {
    // The process id keeps simulators running in the same directory from using the same temporary
    // name.
    std::string temporary = linkName_ + ".korvex-sim-" + std::to_string(getpid());
    ::unlink(temporary.c_str());
    if (symlink(slavePath_.c_str(), temporary.c_str()) != 0) fail("linking " + temporary);
    if (rename(temporary.c_str(), linkName_.c_str()) != 0) {
        ::unlink(temporary.c_str());
        fail("renaming the link to " + linkName_);
    }
}

void PtyLine::removeLinkIfOurs() const {
    char target[4096];
    ssize_t length = readlink(linkName_.c_str(), target, sizeof target - 1);
    if (length < 0) return;
    // Another simulator may have put its own link here since; that one stays.
    if (std::string(target, static_cast<std::size_t>(length)) == slavePath_)
        ::unlink(linkName_.c_str());
}

int PtyLine::unreadBySlave() const {
    int unread = 0;
    if (heldSlave_ < 0 || ioctl(heldSlave_, FIONREAD, &unread) != 0) return 0;
    return unread;
}

void PtyLine::hangUp() {
    if (master_ >= 0) ::close(master_);
    if (heldSlave_ >= 0) ::close(heldSlave_);
    // -1 marks them closed, so that the destructor after a hang-up does not close the numbers
    // again.
    master_ = -1;
    heldSlave_ = -1;
}

void PtyLine::reconnect() {
    hangUp();
    create();
    link();
}

}  // namespace sim
