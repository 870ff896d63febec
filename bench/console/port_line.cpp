/*
 * Builds a pseudo-terminal pair and moves bytes through its master side without ever waiting. The
 * constructor publishes the slave under a link, send and takeReceived work on the master until it
 * would block, and unread asks the slave what still waits there. A short count is normal, and the
 * caller polls and tries again.
 */
#include "bench/console/port_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace bench {

PortLine::PortLine(const std::string& directory, const std::string& name)
    : link_(directory + "/" + name) {
    // O_NONBLOCK is what ends the loops in send and takeReceived; O_CLOEXEC keeps the master out
    // of programs started later.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname(master_) == nullptr) {
        if (master_ >= 0) close(master_);
        throw std::runtime_error("cannot open a pseudo-terminal for the serial line");
    }
    device_ = ptsname(master_);
    slave_ = open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0 || symlink(device_.c_str(), link_.c_str()) != 0) {
        // The destructor does not run when a constructor throws, so both descriptors are closed by
        // hand. symlink also fails when the name already exists.
        if (slave_ >= 0) close(slave_);
        close(master_);
        throw std::runtime_error("cannot link the serial line as " + link_);
    }
}

PortLine::~PortLine() {
    unlink(link_.c_str());
    close(slave_);
    close(master_);
}

std::size_t PortLine::send(std::string_view bytes) {
    std::size_t taken = 0;
    while (taken < bytes.size()) {
        ssize_t count = write(master_, bytes.data() + taken, bytes.size() - taken);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;  // full (EAGAIN) or gone: the caller tries again later
        taken += static_cast<std::size_t>(count);
    }
    return taken;
}

std::size_t PortLine::takeReceived(std::string& received) {
    std::size_t taken = 0;
    char bytes[65536];
    for (;;) {
        ssize_t count = read(master_, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        received.append(bytes, static_cast<std::size_t>(count));
        taken += static_cast<std::size_t>(count);
    }
    return taken;
}

// Asked of the slave, since its input queue holds what was written to the master.
std::size_t PortLine::unread() const {
    int count = 0;
    if (ioctl(slave_, FIONREAD, &count) != 0 || count < 0) return 0;
    return static_cast<std::size_t>(count);
}

}  // namespace bench
