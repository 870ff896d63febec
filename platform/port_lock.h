// A serial port held by this program alone while it is open, and who holds a port.
//
// Principle of operation. Other programs on a serial port watch one of three locks, so all
// three are taken together when the port is opened, and all three are given back when it
// is closed:
// - flock() on the device, exclusive and without waiting (what terminal programs take);
// - TIOCEXCL on the tty, which makes every further open of the device fail with EBUSY
//   (a process of root's rights excepted);
// - the UUCP lock file "LCK..<device>" (the base name of the device the port's name leads
//   to, such as ttyS1) in the first of /var/lock and /run/lock that exists and is writable,
//   holding the holder's process id as ten ASCII characters, right-aligned, and a newline.
//   It is written under a name of its own and linked into place, so that nobody reads it
//   half written. A lock file that names no running process (or no process at all) is stale
//   and is taken over.
// A port that another process holds by flock() or by a lock file is refused, and nothing of
// this program's is left on it. A crash leaves the lock file behind; it is stale as soon as
// the process has gone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Where lock files are looked for, and the first usable one written: /var/lock, /run/lock.
const std::vector<std::string>& defaultLockDirectories();

class PortLock {
public:
    // Takes the port open on `fd`, opened by the name `path`. Returns 0 and the lock, or
    // the errno that says why the port is refused: EWOULDBLOCK when another holds the
    // flock(), EEXIST when a lock file names another running process. A lock the system
    // cannot give (no lock directory, a device without flock) is left out, not refused.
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

// Who holds a port, as far as can be found without opening or locking it.
struct PortHolder {
    enum class Lock {
        LockFile,    // the UUCP lock file
        DeviceLock,  // flock() or a record lock on the device itself
    };
    Lock by = Lock::LockFile;
    int pid = 0;          // 0 when the lock does not tell
    std::string program;  // the holder's name in /proc; empty when it cannot be read
};

// Who holds the device that `path` leads to: the process named by a live lock file, else
// the process holding a flock() or record lock on the device (from /proc/locks). Nothing
// when no holder is seen. A holder by TIOCEXCL alone cannot be seen this way.
std::optional<PortHolder> findPortHolder(
    const std::string& path,
    const std::vector<std::string>& directories = defaultLockDirectories());

}  // namespace platform
