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
//   Under /dev the name is the path below it with its slashes as underscores (LCK..pts_5),
//   as other programs write it; a lock file of theirs under the device's base name or under
//   the name of the link they were given (LCK..COM2) is seen as well. A link of that name
//   elsewhere may lead to another device, so a lock file under the link's name holds the
//   port only when its process has the device open, or cannot be seen.
//   It is written under a name of its own and linked into place, so that nobody reads it
//   half written. A lock file that names no running process (or no process at all) is stale
//   and is taken over; one this user may not read is another's, and refuses the port.
// A port that another process holds by flock() or by a lock file is refused, and nothing of
// this program's is left on it. A crash leaves the lock file behind; it is stale as soon as
// the process has gone. A process that has ended but is not yet collected by its parent (a
// zombie) holds nothing: its files are closed, and its lock file is stale too.
//
// Not every program on a serial port locks it (a terminal program on a link outside /dev,
// a script): a process that merely has the device open is a holder as well, found in
// /proc/<pid>/fd by the device's number, among the processes this user may look at. The
// process at the far end of a pseudo-terminal (it holds the master; a controller simulator
// keeps the slave open beside it) is the line's other end, not a second reader. Once the
// locks are taken, the device opened exclusively lets nobody else in, and a holder of any
// kind still found then refuses the port. A look that fails for want of descriptors
// (EMFILE, ENFILE) refuses the port with that errno: what it would have found is unknown.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Where lock files are looked for, and the first usable one written: /var/lock, /run/lock.
const std::vector<std::string>& defaultLockDirectories();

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

// A process that holds a port, as far as can be found without opening or locking it.
struct PortHolder {
    enum class Lock {
        LockFile,        // the UUCP lock file
        HiddenLockFile,  // a lock file this user may not read, which tells no process
        DeviceLock,      // flock() or a record lock on the device itself
        None,            // the device open, without a lock
    };
    Lock by = Lock::LockFile;
    int pid = 0;          // 0 when the lock does not tell
    std::string program;  // the holder's name in /proc, printable; empty when it cannot be read
};

// The processes other than this one that use a port.
struct PortUsers {
    // Each process once, by the strongest sign: a live lock file, then a lock on the device
    // (from /proc/locks), then the device open (from /proc/<pid>/fd).
    std::vector<PortHolder> holders;
    // For a pseudo-terminal, the processes that hold its master and no lock: the far end.
    std::vector<PortHolder> farEnds;
    // Processes whose open files this user may not see (other users'): a holder without a
    // lock among them is not found.
    bool othersHidden = false;
    // EMFILE or ENFILE when a look failed for want of descriptors: the lists are incomplete.
    int lookError = 0;
};

// Who uses the device that `path` leads to. A holder by TIOCEXCL alone is seen by its open
// descriptor; the processes of other users are seen only by their locks (othersHidden).
PortUsers findPortUsers(const std::string& path,
                        const std::vector<std::string>& directories = defaultLockDirectories());

// The process in words: "picocom (process 4242)", or "a program" when nothing tells.
std::string processText(const PortHolder& holder);

// The holder in words: "picocom (process 4242), by its lock file", "a program, by a lock on
// the device", "screen (process 77), without a lock", "a program, by a lock file this user
// may not read". Printable throughout.
std::string holderText(const PortHolder& holder);

}  // namespace platform
