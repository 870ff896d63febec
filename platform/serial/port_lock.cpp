#include "platform/serial/port_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/ports/port_users.h"

namespace platform {

namespace {

// A lock directory this process may write its lock file in.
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

}  // namespace

int PortLock::acquire(int fd, const std::string& path, std::unique_ptr<PortLock>& lock,
                      const std::vector<std::string>& directories) {
    // If the port is refused, the destructor gives back whatever was taken here.
    std::unique_ptr<PortLock> taken(new PortLock(fd));
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return EWOULDBLOCK;

    const std::vector<LockName> names = lockNames(path);
    int pid = 0, error = 0;
    for (const std::string& directory : directories) {
        for (const LockName& name : names) {
            const std::string file = lockFilePath(directory, name.name);
            switch (lookAtLockFile(file, name, path, pid, error)) {
                case LockFileState::LookFailed: return error;
                case LockFileState::Held: return EEXIST;
                case LockFileState::Stale: unlink(file.c_str()); break;  // taken over
                case LockFileState::None:
                case LockFileState::Elsewhere: break;  // another device's
            }
        }
    }
    for (const std::string& directory : directories) {
        if (!usableDirectory(directory)) continue;
        const std::string file = lockFilePath(directory, names.front().name);
        // Another program may place its own lock file between the look above and the link.
        for (int attempt = 0; attempt < 2; ++attempt) {
            Placing placing = linkLockFile(directory, file);
            if (placing == Placing::Placed) taken->lockFile_ = file;
            if (placing != Placing::Exists) break;
            const LockFileState state = lookAtLockFile(file, names.front(), path, pid, error);
            if (state == LockFileState::LookFailed) return error;
            if (state == LockFileState::Held) return EEXIST;
            unlink(file.c_str());
        }
        break;
    }

    taken->exclusive_ = ioctl(fd, TIOCEXCL) == 0;
    // Nobody else can get in now, so whoever has the device open had it before us.
    const PortUsers users = findPortUsers(path, directories);
    if (users.lookError != 0) return users.lookError;
    if (!users.holders.empty()) return EBUSY;
    lock = std::move(taken);
    return 0;
}

PortLock::~PortLock() {
    if (exclusive_) ioctl(fd_, TIOCNXCL);
    // Only a file that still names this process is ours to remove.
    int error = 0;
    if (!lockFile_.empty() && lockFileProcess(lockFile_, error) == getpid())
        unlink(lockFile_.c_str());
    flock(fd_, LOCK_UN);
}

}  // namespace platform
