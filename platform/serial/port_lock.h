// Holds a serial port for this program alone while it is open.
//
// Other programs on a serial port watch one of three locks. The open takes all three, and
// the close gives them back:
// - flock() on the device, exclusive and without waiting (what terminal programs take);
// - TIOCEXCL on the tty, so that every further open of the device fails with EBUSY (except
//   for a process with root's rights);
// - the lock file "LCK..<name>" (platform/ports/port_users.h says which name), in the first
//   lock directory that exists and is writable. It holds this process's id as ten ASCII
//   characters, right-aligned, then a newline. It is written under a name of its own and
//   then linked into place, so that nobody reads it half written.
//
// A port that another process holds is refused, and none of this program's locks is left
// on it. A stale lock file is taken over; a crash leaves one behind, which is stale once
// the process has gone. Once the locks are taken nobody else can get in, so any holder
// still found then had the port first, and the port is refused.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ports/port_users.h"

namespace platform {

class PortLock {
public:
    // Takes the port open on `fd`, which was opened by the name `path`. Returns 0 and the
    // lock, or the errno that says why the port is refused: EWOULDBLOCK when another process
    // holds the flock(); EEXIST when a lock file names another running process or cannot be
    // read; EBUSY when another process has the device open without a lock; EMFILE or ENFILE
    // when the holders could not be looked for. A lock the system cannot give (no usable
    // lock directory, a device without flock) is left out, and the port is not refused.
    static int acquire(int fd, const std::string& path, std::unique_ptr<PortLock>& lock,
                       const std::vector<std::string>& directories = defaultLockDirectories());

    // Gives back all that was taken. `fd` must still be open then.
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // The lock file written; empty when there is none.
    const std::string& lockFile() const { return lockFile_; }

private:
    explicit PortLock(int fd) : fd_(fd) {}

    int fd_;
    bool exclusive_ = false;  // TIOCEXCL set
    std::string lockFile_;
};

}  // namespace platform
