// The port lock on a real pseudo-terminal linked as COM2, with a lock directory of the
// test's own: what each kind of holder makes of an open, what the others see while the
// port is held, and that all of it is given back.
#include "platform/port_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace {

using platform::PortHolder;
using platform::PortLock;

constexpr char HolderName[] = "port-holder";

// A pseudo-terminal whose slave is linked as COM2 in the current directory.
class Line {
public:
    Line() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) ADD_FAILURE();
        slavePath_ = ptsname(master_);
        if (symlink(slavePath_.c_str(), "COM2") != 0) ADD_FAILURE() << "symlink";
    }
    ~Line() { close(master_); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // The lock file's name: the base name of the device COM2 leads to.
    std::string lockFileIn(const std::string& directory) const {
        return directory + "/LCK.." + slavePath_.substr(slavePath_.rfind('/') + 1);
    }
    // A descriptor of its own on the slave.
    int open() const { return ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }

private:
    int master_ = -1;
    std::string slavePath_;
};

// Another program: a child process of its own name that runs until the test ends, holding
// a flock() on the line when asked to.
class OtherProgram {
public:
    explicit OtherProgram(const Line* flockOn = nullptr) {
        int ready[2];
        if (pipe(ready) != 0) ADD_FAILURE();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_NAME, HolderName);
            if (flockOn != nullptr) flock(flockOn->open(), LOCK_EX | LOCK_NB);
            char byte = 1;
            (void)!write(ready[1], &byte, 1);
            for (;;) pause();
        }
        char byte = 0;
        (void)!read(ready[0], &byte, 1);
        close(ready[0]);
        close(ready[1]);
    }
    ~OtherProgram() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    int pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// The id of a process that has ended.
int endedProcess() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

std::string lockFileNaming(int pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", pid);
    return text;
}

// A fresh directory with a lock directory of its own, listed after one that is missing,
// and the line.
struct Scene {
    Scene() { EXPECT_EQ(mkdir(lockDirectory.c_str(), 0755), 0); }

    std::string lockFile() const { return line.lockFileIn(lockDirectory); }
    // The lock file's content; empty when there is none.
    std::string lockFileText() const {
        return directory.read(lockFile().substr(directory.path().size() + 1));
    }
    void writeLockFile(const std::string& text) const {
        directory.write(lockFile().substr(directory.path().size() + 1), text);
    }

    support::TempDirectory directory;
    const std::string lockDirectory = directory.path() + "/lock";
    const std::vector<std::string> directories = {directory.path() + "/missing", lockDirectory};
    Line line;
};

bool exclusive(int fd) {
    int set = -1;
    EXPECT_EQ(ioctl(fd, TIOCGEXCL, &set), 0);
    return set != 0;
}

TEST(PortLockTest, EachKindOfHolderIsSeenAndRefusesThePortAStaleOneIsTakenOver) {
    struct Case {
        const char* label;
        // Sets the holder up, if any; returns its process id, 0 for none.
        std::function<int(const Scene&, std::unique_ptr<OtherProgram>&)> hold;
        std::optional<PortHolder::Lock> seen;  // how findPortHolder sees it; none: free
        int refusal;                           // acquire's errno; 0: the port is taken
    };
    const std::vector<Case> cases = {
        {"nobody", [](const Scene&, std::unique_ptr<OtherProgram>&) { return 0; }, std::nullopt, 0},
        {"another program's flock",
         [](const Scene& scene, std::unique_ptr<OtherProgram>& other) {
             other = std::make_unique<OtherProgram>(&scene.line);
             return other->pid();
         },
         PortHolder::Lock::DeviceLock, EWOULDBLOCK},
        {"a lock file of a running program",
         [](const Scene& scene, std::unique_ptr<OtherProgram>& other) {
             other = std::make_unique<OtherProgram>();
             scene.writeLockFile(lockFileNaming(other->pid()));
             return other->pid();
         },
         PortHolder::Lock::LockFile, EEXIST},
        {"a lock file of a program that has ended",
         [](const Scene& scene, std::unique_ptr<OtherProgram>&) {
             scene.writeLockFile(lockFileNaming(endedProcess()));
             return 0;
         },
         std::nullopt, 0},
        {"a lock file that names no process",
         [](const Scene& scene, std::unique_ptr<OtherProgram>&) {
             scene.writeLockFile("not a process id\n");
             return 0;
         },
         std::nullopt, 0},
    };
    for (const Case& c : cases) {
        Scene scene;
        std::unique_ptr<OtherProgram> other;
        const int holderPid = c.hold(scene, other);
        const std::string lockFileBefore = scene.lockFileText();

        std::optional<PortHolder> holder = platform::findPortHolder("COM2", scene.directories);
        ASSERT_EQ(holder.has_value(), c.seen.has_value()) << c.label;
        if (holder) {
            EXPECT_EQ(holder->by, *c.seen) << c.label;
            EXPECT_EQ(holder->pid, holderPid) << c.label;
            EXPECT_EQ(holder->program, HolderName) << c.label;
        }

        const int fd = scene.line.open();
        std::unique_ptr<PortLock> lock;
        EXPECT_EQ(PortLock::acquire(fd, "COM2", lock, scene.directories), c.refusal) << c.label;
        if (c.refusal == 0) {
            ASSERT_NE(lock, nullptr) << c.label;
            EXPECT_EQ(lock->lockFile(), scene.lockFile()) << c.label;
            EXPECT_EQ(scene.lockFileText(), lockFileNaming(getpid()))
                << c.label << ": ten characters and a newline";
        } else {
            EXPECT_EQ(lock, nullptr) << c.label;
            EXPECT_EQ(scene.lockFileText(), lockFileBefore)
                << c.label << ": the holder's lock file is left alone";
            EXPECT_FALSE(exclusive(fd)) << c.label << ": nothing of ours is left on it";
        }
        lock.reset();
        if (c.refusal == 0) {
            EXPECT_EQ(scene.lockFileText(), "") << c.label << ": the lock file goes with the lock";
        }
        close(fd);
    }
}

TEST(PortLockTest, WhileHeldOthersSeeEveryLockAndAfterwardsNone) {
    Scene scene;
    const int fd = scene.line.open();
    std::unique_ptr<PortLock> lock;
    ASSERT_EQ(PortLock::acquire(fd, "COM2", lock, scene.directories), 0);

    const int other = scene.line.open();
    EXPECT_TRUE(exclusive(other)) << "opens by anyone but root fail with EBUSY";
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), -1);
    std::unique_ptr<PortLock> second;
    EXPECT_EQ(PortLock::acquire(other, "COM2", second, scene.directories), EWOULDBLOCK)
        << "a second console on the port";
    std::optional<PortHolder> holder = platform::findPortHolder("COM2", scene.directories);
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->by, PortHolder::Lock::LockFile);
    EXPECT_EQ(holder->pid, getpid());

    lock.reset();
    EXPECT_FALSE(exclusive(other));
    EXPECT_EQ(scene.lockFileText(), "");
    EXPECT_FALSE(platform::findPortHolder("COM2", scene.directories).has_value());
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
    close(fd);
}

TEST(PortLockTest, WithoutAUsableLockDirectoryThePortIsHeldByTheOtherLocks) {
    Scene scene;
    const std::vector<std::string> none = {scene.directory.path() + "/missing"};
    const int fd = scene.line.open();
    std::unique_ptr<PortLock> lock;
    ASSERT_EQ(PortLock::acquire(fd, "COM2", lock, none), 0);
    EXPECT_EQ(lock->lockFile(), "");
    std::optional<PortHolder> holder = platform::findPortHolder("COM2", none);
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->by, PortHolder::Lock::DeviceLock);
    EXPECT_EQ(holder->pid, getpid());
    lock.reset();
    close(fd);
}

}  // namespace
