#include "platform/port_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace platform {

namespace {

// The lock file's name for a device: LCK.. and the base name of what the port's name
// leads to, as the other programs on the port name it.
std::string deviceName(const std::string& path) {
    std::string device = path;
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        device = resolved;
        std::free(resolved);
    }
    return device.substr(device.find_last_of('/') + 1);
}

std::string lockFilePath(const std::string& directory, const std::string& device) {
    return directory + "/LCK.." + device;
}

constexpr int NoLockFile = -1;

// The process id a lock file names: NoLockFile when there is none, 0 when it names none.
// Whatever stands there is read without following a link or waiting on a FIFO.
int lockFileProcess(const std::string& file) {
    int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? NoLockFile : 0;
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

// A zombie has ended: only its parent's wait is missing. Its state stands after the
// program's name in parentheses, which may itself hold blanks and parentheses.
bool isZombie(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos || end + 2 >= text.size()) return false;
    const char state = text[end + 2];
    return state == 'Z' || state == 'X';
}

bool running(int pid) {
    return (kill(pid, 0) == 0 || errno == EPERM) && !isZombie(pid);
}

// A live lock file of another process.
bool heldByAnother(int pid) {
    return pid > 0 && pid != getpid() && running(pid);
}

std::string programOf(int pid) {
    if (pid <= 0) return {};
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

bool usableDirectory(const std::string& directory) {
    struct stat entry {};
    return stat(directory.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode) &&
           access(directory.c_str(), W_OK | X_OK) == 0;
}

enum class Placing { Placed, Exists, Failed };

// Writes this process's id under a name of its own, then links it in as `file`.
Placing linkLockFile(const std::string& directory, const std::string& file) {
    const std::string draft = directory + "/LTMP." + std::to_string(getpid());
    unlink(draft.c_str());  // left by a process of the same id that crashed
    int fd = open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return Placing::Failed;
    char text[16];
    int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
    bool written =
        fchmod(fd, 0644) == 0 && write(fd, text, static_cast<std::size_t>(length)) == length;
    written = close(fd) == 0 && written;
    Placing placing = Placing::Failed;
    if (written) {
        if (link(draft.c_str(), file.c_str()) == 0) {
            placing = Placing::Placed;
        } else if (errno == EEXIST) {
            placing = Placing::Exists;
        }
    }
    unlink(draft.c_str());
    return placing;
}

struct LockRecord {
    int pid = 0;
    unsigned major = 0, minor = 0;
    unsigned long inode = 0;
};

// One line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 4711 00:1b:3 0 EOF"; a process
// waiting for the lock has "->" after the number and holds nothing.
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

// The first process of another id holding a flock() or record lock on the device node.
void addDeviceLockHolder(const struct stat& entry, std::vector<PortHolder>& holders) {
    std::ifstream locks("/proc/locks");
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

// The pseudo-terminal a master descriptor stands for, from its "tty-index:" line.
long masterIndex(const std::string& process, const char* fd) {
    std::ifstream info("/proc/" + process + "/fdinfo/" + fd);
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("tty-index:", 0) == 0) return std::strtol(line.c_str() + 10, nullptr, 10);
    }
    return -1;
}

struct OpenDevices {
    bool device = false;  // the port's device
    bool master = false;  // the master of the port's pseudo-terminal
};

// What a process has open of the port. Only descriptors of files under /dev are looked
// at, by the target of their link: nothing else is touched, so that a file on a stalled
// network file system cannot hold the look up.
OpenDevices openDevicesOf(const std::string& process, dev_t port, long ptyIndex) {
    OpenDevices open;
    const std::string fdPath = "/proc/" + process + "/fd";
    DIR* fds = opendir(fdPath.c_str());
    if (fds == nullptr) return open;  // another user's, or gone
    const dev_t ptyMaster = makedev(5, 2);
    while (const dirent* fd = readdir(fds)) {
        char target[PATH_MAX];
        ssize_t length = readlinkat(dirfd(fds), fd->d_name, target, sizeof target - 1);
        if (length < 5 || std::string_view(target, 5) != "/dev/") continue;
        struct stat entry {};
        if (fstatat(dirfd(fds), fd->d_name, &entry, 0) != 0 || !S_ISCHR(entry.st_mode)) continue;
        if (entry.st_rdev == port) open.device = true;
        if (ptyIndex >= 0 && entry.st_rdev == ptyMaster &&
            masterIndex(process, fd->d_name) == ptyIndex)
            open.master = true;
    }
    closedir(fds);
    return open;
}

// Every other process with the device open and not yet listed: a holder without a lock,
// or the far end of a pseudo-terminal.
void addOpeners(dev_t port, PortUsers& users) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return;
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
        if (open.master) {
            users.farEnds.push_back({PortHolder::Lock::None, id, programOf(id)});
        } else if (open.device) {
            users.holders.push_back({PortHolder::Lock::None, id, programOf(id)});
        }
    }
    closedir(proc);
}

}  // namespace

const std::vector<std::string>& defaultLockDirectories() {
    static const std::vector<std::string> directories = {"/var/lock", "/run/lock"};
    return directories;
}

int PortLock::acquire(int fd, const std::string& path, std::unique_ptr<PortLock>& lock,
                      const std::vector<std::string>& directories) {
    // Whatever is taken here is given back by the destructor if the port is refused.
    std::unique_ptr<PortLock> taken(new PortLock(fd));
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return EWOULDBLOCK;

    const std::string device = deviceName(path);
    for (const std::string& directory : directories) {
        const std::string file = lockFilePath(directory, device);
        const int pid = lockFileProcess(file);
        if (heldByAnother(pid)) return EEXIST;
        if (pid != NoLockFile) unlink(file.c_str());  // stale: taken over
    }
    for (const std::string& directory : directories) {
        if (!usableDirectory(directory)) continue;
        const std::string file = lockFilePath(directory, device);
        // Another program may place its own between the look above and the link.
        for (int attempt = 0; attempt < 2; ++attempt) {
            Placing placing = linkLockFile(directory, file);
            if (placing == Placing::Placed) taken->lockFile_ = file;
            if (placing != Placing::Exists) break;
            const int pid = lockFileProcess(file);
            if (heldByAnother(pid)) return EEXIST;
            unlink(file.c_str());
        }
        break;
    }

    taken->exclusive_ = ioctl(fd, TIOCEXCL) == 0;
    // Nobody gets in any more: whoever has the device open now had it before us.
    if (!findPortUsers(path, directories).holders.empty()) return EBUSY;
    lock = std::move(taken);
    return 0;
}

PortLock::~PortLock() {
    if (exclusive_) ioctl(fd_, TIOCNXCL);
    // Only a file that still names this process is ours to remove.
    if (!lockFile_.empty() && lockFileProcess(lockFile_) == getpid()) unlink(lockFile_.c_str());
    flock(fd_, LOCK_UN);
}

PortUsers findPortUsers(const std::string& path, const std::vector<std::string>& directories) {
    PortUsers users;
    const int self = getpid();
    const std::string device = deviceName(path);
    for (const std::string& directory : directories) {
        const int pid = lockFileProcess(lockFilePath(directory, device));
        if (pid > 0 && pid != self && running(pid)) {
            users.holders.push_back({PortHolder::Lock::LockFile, pid, programOf(pid)});
            break;
        }
    }
    struct stat entry {};
    if (stat(path.c_str(), &entry) != 0) return users;
    addDeviceLockHolder(entry, users.holders);
    if (S_ISCHR(entry.st_mode)) addOpeners(entry.st_rdev, users);
    return users;
}

std::string processText(const PortHolder& holder) {
    std::string who = holder.program.empty() ? "a program" : holder.program;
    if (holder.pid != 0) who += " (process " + std::to_string(holder.pid) + ")";
    return who;
}

std::string holderText(const PortHolder& holder) {
    const std::string who = processText(holder);
    switch (holder.by) {
        case PortHolder::Lock::LockFile: return who + ", by its lock file";
        case PortHolder::Lock::DeviceLock: return who + ", by a lock on the device";
        case PortHolder::Lock::None: break;
    }
    return who + ", without a lock";
}

}  // namespace platform
