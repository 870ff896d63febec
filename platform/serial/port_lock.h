// A serial port held by this program alone while it is open.
//
// Other programs on a serial port watch one of three locks. All three are taken together
// when the port is opened, and given back when it is closed:
// - flock() on the device, exclusive and without waiting (what terminal programs take);
// - TIOCEXCL on the tty: every further open of the device fails with EBUSY (a process of
//   root's rights excepted);
// - the UUCP lock file "LCK..<name>" (ports/port_users says which name) in the first of the
//   lock directories that exists and is writable. It holds this process's id as ten ASCII
//   characters, right-aligned, and a newline. It is written under a name of its own and
//   linked into place, so that nobody reads it half written.
// A port that another process holds is refused, and nothing of this program's is left on
// it. A stale lock file is taken over. A crash leaves the lock file behind; it is stale as
// soon as the process has gone. Once the locks are taken, nobody else gets in: a holder of
// any kind still found then had the port before us, and refuses it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ports/port_users.h"

namespace platform {

class PortLock {
public:
    // Takes the port open on `fd`, opened by the name `path`. Returns 0 and the lock, or
    // the errno that says why the port is refused: EWOULDBLOCK when another holds the
    // flock(), EEXIST when a lock file names another running process or cannot be read,
    // EBUSY when another process has the device open without a lock, EMFILE or ENFILE when
    // the holders could not be looked for. A lock the system cannot give (no lock
    // directory, a device without flock) is left out, not refused.
    static int acquire(int fd, const std::string& path, std::unique_ptr<PortLock>& lock,
                       const std::vector<std::string>& directories = defaultLockDirectories());

    // Gives back all that was taken; `fd` is still open then.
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
