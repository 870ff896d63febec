// Who else uses a serial port, found without opening or locking it.
//
// A program shows that it uses a port in one of three ways. It writes a UUCP lock file
// "LCK..<name>" naming its process. It takes a lock on the device (flock() or a record
// lock), seen in /proc/locks. Or it merely has the device open, seen in /proc/<pid>/fd.
// Each process is listed once, by its strongest sign, in that order.
//
// Lock files stand under every name other programs give the port. Below /dev the name is
// the path with its slashes as underscores (LCK..pts_5). Others use the device's base name
// (LCK..5) or the name of the link they were given (LCK..COM2). A link of that name
// elsewhere may lead to another device, so a lock file under the link's name counts only
// when its process has this device open, or cannot be seen.
//
// A lock file that names no running process is stale. A process that has ended but is not
// yet collected (a zombie) holds nothing: its files are closed. A lock file this user may
// not read is another user's, and holds the port.
//
// The process at the far end of a pseudo-terminal holds its master. It is the line's other
// end, not a second reader. The processes of other users are seen only by their locks. A
// look that runs out of descriptors (EMFILE, ENFILE) says so: what it would have found is
// unknown, and never taken for nobody.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Where lock files are looked for: /var/lock, /run/lock. The port's own is written in the
// first usable one.
const std::vector<std::string>& defaultLockDirectories();

// A name under which a lock file may stand for the port.
struct LockName {
    std::string name;     // after "LCK..": "pts_5"
    bool byLink = false;  // the name of the link given, which a link elsewhere may share
};

// The names under which a lock file may stand for the port, this program's own first: the
// device the path leads to ("pts_5"), its base name ("5"), the path as given ("COM2").
std::vector<LockName> lockNames(const std::string& path);

// The lock file of that name in that directory: "<directory>/LCK..<name>".
std::string lockFilePath(const std::string& directory, const std::string& name);

// What lockFileProcess finds besides a process id.
constexpr int NoLockFile = -1;           // there is none
constexpr int UnreadableLockFile = -2;   // there, but this user may not read it: a holder
constexpr int LockFileNotLookedAt = -3;  // it could not be looked at for want of descriptors

// The process id a lock file names. Returns one of the values above (with the errno in
// `error` for LockFileNotLookedAt), or 0 when it names none or cannot be read for another
// reason. Follows no link and waits on nothing.
int lockFileProcess(const std::string& file, int& error);

enum class LockFileState {
    None,        // there is none
    Stale,       // it names no running process (or this one): to be taken over
    Held,        // another running process holds the port by it, or it cannot be read
    Elsewhere,   // under the link's name, of a process that does not use this device
    LookFailed,  // it could not be looked at for want of descriptors
};

// What the lock file `file`, under `name` for the port at `path`, says of the port. Sets
// `pid` to the process it names (UnreadableLockFile for one this user may not read), and
// `error` to the errno when the look failed.
LockFileState lookAtLockFile(const std::string& file, const LockName& name, const std::string& path,
                             int& pid, int& error);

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
    // The holders, each process once, by its strongest sign.
    std::vector<PortHolder> holders;
    // For a pseudo-terminal, the processes that hold its master and no lock: the far end.
    std::vector<PortHolder> farEnds;
    // Some processes' open files could not be seen (other users'). A holder without a lock
    // among them is not found.
    bool othersHidden = false;
    // EMFILE or ENFILE when a look ran out of descriptors: the lists are incomplete.
    int lookError = 0;
};

// Who uses the device that `path` leads to, with lock files looked for in `directories`.
// A holder by TIOCEXCL alone is seen by its open descriptor.
PortUsers findPortUsers(const std::string& path,
                        const std::vector<std::string>& directories = defaultLockDirectories());

// The process in words: "picocom (process 4242)", or "a program" when nothing tells.
std::string processText(const PortHolder& holder);

// The holder in words: "picocom (process 4242), by its lock file", "a program, by a lock on
// the device", "screen (process 77), without a lock", "a program, by a lock file this user
// may not read". Printable throughout.
std::string holderText(const PortHolder& holder);

}  // namespace platform
