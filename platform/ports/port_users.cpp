#include "platform/ports/port_users.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "platform/text/shown_text.h"

namespace platform {

namespace {

// A look at /proc or a lock file that ran out of descriptors. What it would have found is
// unknown, and never taken for "nothing there".
bool outOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

// A path as lock files name it: below /dev with its slashes as underscores ("pts_5"),
// elsewhere by its last part.
std::string lockName(const std::string& path) {
    constexpr std::string_view Devices = "/dev/";
    if (path.rfind(Devices, 0) == 0) {
        std::string name = path.substr(Devices.size());
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        return name;
    }
    return path.substr(path.find_last_of('/') + 1);
}

// Reads the whole of a small file in /proc with one descriptor. Returns 0 or the errno.
int readSmallFile(const std::string& path, std::string& text) {
    text.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    const int error = got < 0 ? errno : 0;
    close(fd);
    return error;
}

// A zombie has ended; only its parent's wait is missing. Its state follows the program's
// name in parentheses, and the name itself may hold blanks and parentheses, hence the last
// ')'. A process whose state cannot be read is taken as running.
bool isZombie(int pid) {
    std::string text;
    if (readSmallFile("/proc/" + std::to_string(pid) + "/stat", text) != 0) return false;
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos || end + 2 >= text.size()) return false;
    const char state = text[end + 2];
    return state == 'Z' || state == 'X';
}

bool running(int pid) {
    return (kill(pid, 0) == 0 || errno == EPERM) && !isZombie(pid);
}

// A live lock file of another process, or one this user may not read.
bool heldByAnother(int pid) {
    return pid == UnreadableLockFile || (pid > 0 && pid != getpid() && running(pid));
}

// The name a process gave itself. Its owner may set it to any bytes, so it is made
// printable here, where it comes in.
std::string programOf(int pid) {
    std::string name;
    if (pid <= 0 || readSmallFile("/proc/" + std::to_string(pid) + "/comm", name) != 0) return {};
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return shownText(name);
}

struct LockRecord {
    int pid = 0;
    unsigned major = 0, minor = 0;
    unsigned long inode = 0;
};

// Parses one line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 4711 00:1b:3 0 EOF". A process
// waiting for the lock has "->" after the number and holds nothing: false.
bool parseLockLine(const std::string& line, LockRecord& record) {
    std::istringstream fields(line);
    std::string number, type, mode, access, place;
    fields >> number >> type;
    if (type == "->") return false;
    if (type != "FLOCK" && type != "POSIX" && type != "OFDLCK") return false;
    if (!(fields >> mode >> access >> record.pid >> place)) return false;
    return std::sscanf(place.c_str(), "%x:%x:%lu", &record.major, &record.minor, &record.inode) ==
           3;
}

bool listed(const std::vector<PortHolder>& holders, int pid) {
    for (const PortHolder& holder : holders) {
        if (holder.pid == pid) return true;
    }
    return false;
}

// Adds the first other process that holds a flock() or record lock on the device node.
void addDeviceLockHolder(const struct stat& entry, PortUsers& users) {
    std::vector<PortHolder>& holders = users.holders;
    std::string text;
    if (const int error = readSmallFile("/proc/locks", text); outOfDescriptors(error)) {
        users.lookError = error;
        return;
    }
    std::istringstream locks(text);
    for (std::string line; std::getline(locks, line);) {
        LockRecord record;
        if (!parseLockLine(line, record)) continue;
        if (record.major != major(entry.st_dev) || record.minor != minor(entry.st_dev) ||
            record.inode != entry.st_ino)
            continue;
        const int pid = record.pid > 0 ? record.pid : 0;  // an open file's lock names none
        if (pid == getpid()) continue;
        if (!listed(holders, pid) || pid == 0) {
            holders.push_back({PortHolder::Lock::DeviceLock, pid, programOf(pid)});
        }
        return;
    }
}

// The index of a pseudo-terminal's slave device (/dev/pts/N), or -1 for another device.
long slaveIndex(dev_t device) {
    constexpr unsigned FirstSlaveMajor = 136, LastSlaveMajor = 143;
    const unsigned deviceMajor = major(device);
    if (deviceMajor < FirstSlaveMajor || deviceMajor > LastSlaveMajor) return -1;
    return static_cast<long>((deviceMajor - FirstSlaveMajor) << 20U | minor(device));
}

// The pseudo-terminal a master descriptor stands for, from its "tty-index:" line; -1 when
// it names none, or could not be read (`error` then says why).
long masterIndex(const std::string& process, const char* fd, int& error) {
    std::string text;
    error = readSmallFile("/proc/" + process + "/fdinfo/" + fd, text);
    std::istringstream info(text);
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("tty-index:", 0) == 0) return std::strtol(line.c_str() + 10, nullptr, 10);
    }
    return -1;
}

struct OpenDevices {
    bool device = false;  // the port's device
    bool master = false;  // the master of the port's pseudo-terminal
    bool hidden = false;  // its descriptors are not this user's to see
    int lookError = 0;    // EMFILE or ENFILE: they could not be looked at
};

// What a process has open of the port. Only descriptors whose link points under /dev are
// looked at. Nothing else is touched, so that a file on a stalled network file system
// cannot hold the look up.
OpenDevices openDevicesOf(const std::string& process, dev_t port, long ptyIndex) {
    OpenDevices open;
    const std::string fdPath = "/proc/" + process + "/fd";
    DIR* fds = opendir(fdPath.c_str());
    if (fds == nullptr) {  // another user's, gone, or out of descriptors
        open.hidden = errno == EACCES || errno == EPERM;
        if (outOfDescriptors(errno)) open.lookError = errno;
        return open;
    }
    const dev_t ptyMaster = makedev(5, 2);
    while (const dirent* fd = readdir(fds)) {
        char target[PATH_MAX];
        ssize_t length = readlinkat(dirfd(fds), fd->d_name, target, sizeof target - 1);
        if (length < 5 || std::string_view(target, 5) != "/dev/") continue;
        struct stat entry {};
        if (fstatat(dirfd(fds), fd->d_name, &entry, 0) != 0 || !S_ISCHR(entry.st_mode)) continue;
        if (entry.st_rdev == port) open.device = true;
        if (ptyIndex < 0 || entry.st_rdev != ptyMaster) continue;
        int error = 0;
        if (masterIndex(process, fd->d_name, error) == ptyIndex) open.master = true;
        if (outOfDescriptors(error)) open.lookError = error;
    }
    closedir(fds);
    return open;
}

// Adds every other process that has the device open and is not yet listed: as a holder
// without a lock, or as the far end of a pseudo-terminal.
void addOpeners(dev_t port, PortUsers& users) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        if (outOfDescriptors(errno)) users.lookError = errno;
        return;
    }
    const long ptyIndex = slaveIndex(port);
    const int self = getpid();
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid <= 0 || pid > INT_MAX || pid == self)
            continue;
        const int id = static_cast<int>(pid);
        if (listed(users.holders, id)) continue;
        const OpenDevices open = openDevicesOf(entry->d_name, port, ptyIndex);
        users.othersHidden = users.othersHidden || open.hidden;
        if (open.lookError != 0) users.lookError = open.lookError;
        if (open.master) {
            users.farEnds.push_back({PortHolder::Lock::None, id, programOf(id)});
        } else if (open.device) {
            users.holders.push_back({PortHolder::Lock::None, id, programOf(id)});
        }
    }
    closedir(proc);
}

// Whether a process that holds a lock file under the link's name has this device open. A
// lock file of that name may be another device's, reached by a link of the same name
// elsewhere. A process whose files this user may not see is taken to have it open.
bool usesDevice(int pid, const std::string& path, int& error) {
    struct stat entry {};
    if (stat(path.c_str(), &entry) != 0 || !S_ISCHR(entry.st_mode)) return true;
    const OpenDevices open = openDevicesOf(std::to_string(pid), entry.st_rdev, -1);
    error = open.lookError;
    return open.device || open.hidden;
}

// Adds the process of the first live lock file under any of the port's names. A lock file
// this user may not read counts as live.
void addLockFileHolder(const std::string& path, const std::vector<std::string>& directories,
                       PortUsers& users) {
    const std::vector<LockName> names = lockNames(path);
    for (const std::string& directory : directories) {
        for (const LockName& name : names) {
            int pid = 0, error = 0;
            switch (lookAtLockFile(lockFilePath(directory, name.name), name, path, pid, error)) {
                case LockFileState::LookFailed: users.lookError = error; break;
                case LockFileState::Held:
                    if (pid == UnreadableLockFile) {
                        users.holders.push_back({PortHolder::Lock::HiddenLockFile, 0, {}});
                    } else {
                        users.holders.push_back({PortHolder::Lock::LockFile, pid, programOf(pid)});
                    }
                    return;
                case LockFileState::None:
                case LockFileState::Stale:
                case LockFileState::Elsewhere: break;
            }
        }
    }
}

}  // namespace

const std::vector<std::string>& defaultLockDirectories() {
    static const std::vector<std::string> directories = {"/var/lock", "/run/lock"};
    return directories;
}

std::vector<LockName> lockNames(const std::string& path) {
    std::string device = path;
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        device = resolved;
        std::free(resolved);
    }
    std::vector<LockName> names{{lockName(device), false}};
    auto add = [&names](const std::string& name, bool byLink) {
        for (const LockName& known : names) {
            if (known.name == name) return;
        }
        if (!name.empty()) names.push_back({name, byLink});
    };
    add(device.substr(device.find_last_of('/') + 1), false);
    add(lockName(path), true);
    return names;
}

std::string lockFilePath(const std::string& directory, const std::string& name) {
    return directory + "/LCK.." + name;
}

int lockFileProcess(const std::string& file, int& error) {
    int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return NoLockFile;
        // A file that is there but unreadable is another user's. A lock directory this user
        // may not search shows nothing.
        struct stat entry {};
        if (errno == EACCES || errno == EPERM)
            return lstat(file.c_str(), &entry) == 0 ? UnreadableLockFile : NoLockFile;
        if (outOfDescriptors(errno)) {
            error = errno;
            return LockFileNotLookedAt;
        }
        return 0;
    }
    char text[32] = {};
    struct stat entry {};
    ssize_t length = 0;
    if (fstat(fd, &entry) == 0 && S_ISREG(entry.st_mode)) length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0) return 0;
    char* end = nullptr;
    long pid = std::strtol(text, &end, 10);
    if (end == text || pid <= 0 || pid > INT_MAX) return 0;
    return static_cast<int>(pid);
}

LockFileState lookAtLockFile(const std::string& file, const LockName& name, const std::string& path,
                             int& pid, int& error) {
    pid = lockFileProcess(file, error);
    if (pid == NoLockFile) return LockFileState::None;
    if (pid == LockFileNotLookedAt) return LockFileState::LookFailed;
    if (!heldByAnother(pid)) return LockFileState::Stale;
    if (!name.byLink || pid == UnreadableLockFile) return LockFileState::Held;
    const bool uses = usesDevice(pid, path, error);
    if (error != 0) return LockFileState::LookFailed;
    return uses ? LockFileState::Held : LockFileState::Elsewhere;
}

PortUsers findPortUsers(const std::string& path, const std::vector<std::string>& directories) {
    PortUsers users;
    addLockFileHolder(path, directories, users);
    struct stat entry {};
    if (stat(path.c_str(), &entry) != 0) return users;
    addDeviceLockHolder(entry, users);
    if (S_ISCHR(entry.st_mode)) addOpeners(entry.st_rdev, users);
    return users;
}

std::string processText(const PortHolder& holder) {
    std::string who = holder.program.empty() ? "a program" : shownText(holder.program);
    if (holder.pid != 0) who += " (process " + std::to_string(holder.pid) + ")";
    return who;
}

std::string holderText(const PortHolder& holder) {
    const std::string who = processText(holder);
    switch (holder.by) {
        case PortHolder::Lock::LockFile: return who + ", by its lock file";
        case PortHolder::Lock::HiddenLockFile:
            return who + ", by a lock file this user may not read";
        case PortHolder::Lock::DeviceLock: return who + ", by a lock on the device";
        case PortHolder::Lock::None: break;
    }
    return who + ", without a lock";
}

}  // namespace platform
