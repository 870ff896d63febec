// The port lock on a real pseudo-terminal linked as COM2, with a lock directory of the
// test's own: what each kind of holder makes of an open, what the others see while the
// port is held, and that all of it is given back.
#include "platform/serial/port_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/port_holders.h"

namespace {

using platform::PortHolder;
using platform::PortLock;
using support::Holding;
using support::lockFileNaming;
using support::OtherProgram;

// A fresh directory with a lock directory of its own, listed after one that is missing,
// and the line linked as COM2.
struct Scene {
    Scene() {
        EXPECT_EQ(mkdir(lockDirectory.c_str(), 0755), 0);
        EXPECT_EQ(symlink(line.device().c_str(), "COM2"), 0);
    }

    // The lock file's name: the device COM2 leads to, below /dev, its slashes as underscores.
    std::string lockFileName() const { return "lock/LCK.." + ptsName(); }
    std::string lockFile() const { return directory.path() + "/" + lockFileName(); }
    // The lock file's content; empty when there is none.
    std::string lockFileText() const { return directory.read(lockFileName()); }
    void writeLockFile(const std::string& text) const { directory.write(lockFileName(), text); }
    // "pts_5" for /dev/pts/5.
    std::string ptsName() const {
        return "pts_" + line.device().substr(line.device().rfind('/') + 1);
    }

    support::TempDirectory directory;
    const std::string lockDirectory = directory.path() + "/lock";
    const std::vector<std::string> directories = {directory.path() + "/missing", lockDirectory};
    support::PseudoTerminal line;
};

bool exclusive(int fd) {
    int set = -1;
    EXPECT_EQ(ioctl(fd, TIOCGEXCL, &set), 0);
    return set != 0;
}

// What a case sets up: another program or a process that has ended, and whose process id
// the lock file names, if any.
struct Others {
    std::unique_ptr<OtherProgram> program;
    std::unique_ptr<support::Zombie> zombie;
};

TEST(PortLockTest, EachKindOfHolderIsSeenAndRefusesThePortAStaleOneIsTakenOver) {
    struct Case {
        const char* label;
        // Sets the others up; returns the holder's or the far end's process id, 0 for none.
        std::function<int(const Scene&, Others&)> hold;
        std::optional<PortHolder::Lock> seen;  // how findPortUsers sees a holder; none: free
        int refusal;                           // acquire's errno; 0: the port is taken
        bool farEnd = false;                   // the process is seen at the far end instead
    };
    auto program = [](Holding holding) {
        return [holding](const Scene& scene, Others& others) {
            others.program = std::make_unique<OtherProgram>(scene.line, holding);
            return others.program->pid();
        };
    };
    // Another program's lock file as it names the port: "5" for /dev/pts/5, or "COM2".
    auto lockFileAs = [](std::string (*name)(const Scene&), Holding holding) {
        return [name, holding](const Scene& scene, Others& others) {
            others.program = std::make_unique<OtherProgram>(scene.line, holding);
            scene.directory.write("lock/LCK.." + name(scene),
                                  lockFileNaming(others.program->pid()));
            return others.program->pid();
        };
    };
    const std::vector<Case> cases = {
        {"nobody", program(Holding::Nothing), std::nullopt, 0},
        {"a lock file under the device's base name",
         lockFileAs(
             [](const Scene& scene) {
                 return scene.line.device().substr(scene.line.device().rfind('/') + 1);
             },
             Holding::Nothing),
         PortHolder::Lock::LockFile, EEXIST},
        {"a lock file under the name of the link it was given, by a program on the device",
         lockFileAs([](const Scene&) { return std::string("COM2"); }, Holding::OpenOnly),
         PortHolder::Lock::LockFile, EEXIST},
        {"another program's flock", program(Holding::DeviceLock), PortHolder::Lock::DeviceLock,
         EWOULDBLOCK},
        {"another program with the device open and no lock", program(Holding::OpenOnly),
         PortHolder::Lock::None, EBUSY},
        {"another program that opened it exclusively", program(Holding::Exclusive),
         PortHolder::Lock::None, EBUSY},
        {"the far end of the pseudo-terminal, the slave open beside it", program(Holding::FarEnd),
         std::nullopt, 0, true},
        {"a lock file of a running program",
         [](const Scene& scene, Others& others) {
             others.program = std::make_unique<OtherProgram>(scene.line, Holding::Nothing);
             scene.writeLockFile(lockFileNaming(others.program->pid()));
             return others.program->pid();
         },
         PortHolder::Lock::LockFile, EEXIST},
        {"a lock file of a program that has ended and is not yet collected",
         [](const Scene& scene, Others& others) {
             others.zombie = std::make_unique<support::Zombie>(&scene.line);
             scene.writeLockFile(lockFileNaming(others.zombie->pid()));
             return 0;
         },
         std::nullopt, 0},
        {"a lock file of a program that has ended",
         [](const Scene& scene, Others&) {
             pid_t pid = fork();
             if (pid == 0) _exit(0);
             waitpid(pid, nullptr, 0);
             scene.writeLockFile(lockFileNaming(pid));
             return 0;
         },
         std::nullopt, 0},
        {"a lock file that names no process",
         [](const Scene& scene, Others&) {
             scene.writeLockFile("not a process id\n");
             return 0;
         },
         std::nullopt, 0},
    };
    for (const Case& c : cases) {
        Scene scene;
        Others others;
        const int pid = c.hold(scene, others);
        const std::string lockFileBefore = scene.lockFileText();

        platform::PortUsers users = platform::findPortUsers("COM2", scene.directories);
        ASSERT_EQ(users.holders.size(), c.seen ? 1u : 0u) << c.label;
        if (c.seen) {
            EXPECT_EQ(users.holders[0].by, *c.seen) << c.label;
            EXPECT_EQ(users.holders[0].pid, pid) << c.label;
            EXPECT_EQ(users.holders[0].program, OtherProgram::HolderName) << c.label;
        }
        ASSERT_EQ(users.farEnds.size(), c.farEnd ? 1u : 0u) << c.label;
        if (c.farEnd) {
            EXPECT_EQ(users.farEnds[0].pid, pid) << c.label;
        }

        const int fd = scene.line.openSlave();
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
            EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB) == 0, *c.seen != PortHolder::Lock::DeviceLock)
                << c.label << ": no flock of ours is left on it";
            if (c.seen != PortHolder::Lock::None) {
                EXPECT_FALSE(exclusive(fd)) << c.label << ": nor the exclusive open";
            }
        }
        lock.reset();
        if (c.refusal == 0) {
            EXPECT_EQ(scene.lockFileText(), "") << c.label << ": the lock file goes with the lock";
        }
        close(fd);
    }
}

// A link of the same name elsewhere may lead to another device: a lock file under the
// link's name whose program does not use this device is another port's, and left alone.
TEST(PortLockTest, ALockFileUnderTheLinksNameOfAnotherDeviceIsLeftAlone) {
    Scene scene;
    support::PseudoTerminal otherLine;
    OtherProgram elsewhere(otherLine, Holding::OpenOnly);
    scene.directory.write("lock/LCK..COM2", lockFileNaming(elsewhere.pid()));

    EXPECT_TRUE(platform::findPortUsers("COM2", scene.directories).holders.empty());
    const int fd = scene.line.openSlave();
    std::unique_ptr<PortLock> lock;
    EXPECT_EQ(PortLock::acquire(fd, "COM2", lock, scene.directories), 0);
    lock.reset();
    EXPECT_EQ(scene.directory.read("lock/LCK..COM2"), lockFileNaming(elsewhere.pid()));
    close(fd);
}

// What another process finds: the holder it sees, by its lock, as the exit status of a
// child that looks (0 for none, 1 for a lock file, 2 for a lock on the device, 3 for
// another kind, 4 for a holder that is not the parent, 5 for the parent at the far end).
int holderSeenByAnotherProcess(const std::vector<std::string>& directories) {
    pid_t child = fork();
    if (child == 0) {
        platform::PortUsers users = platform::findPortUsers("COM2", directories);
        if (users.holders.empty()) {
            const bool farEnd = users.farEnds.size() == 1 && users.farEnds[0].pid == getppid();
            _exit(farEnd ? 5 : 0);
        }
        if (users.holders[0].pid != getppid()) _exit(4);
        switch (users.holders[0].by) {
            case PortHolder::Lock::LockFile: _exit(1);
            case PortHolder::Lock::DeviceLock: _exit(2);
            case PortHolder::Lock::HiddenLockFile:
            case PortHolder::Lock::None: _exit(3);
        }
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PortLockTest, WhileHeldOthersSeeEveryLockAndAfterwardsNone) {
    Scene scene;
    const int fd = scene.line.openSlave();
    std::unique_ptr<PortLock> lock;
    ASSERT_EQ(PortLock::acquire(fd, "COM2", lock, scene.directories), 0);

    const int other = scene.line.openSlave();
    EXPECT_TRUE(exclusive(other)) << "opens by anyone but root fail with EBUSY";
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), -1);
    std::unique_ptr<PortLock> second;
    EXPECT_EQ(PortLock::acquire(other, "COM2", second, scene.directories), EWOULDBLOCK)
        << "a second console on the port";
    EXPECT_EQ(holderSeenByAnotherProcess(scene.directories), 1) << "by the lock file";
    EXPECT_TRUE(platform::findPortUsers("COM2", scene.directories).holders.empty())
        << "this process is no holder to itself";

    lock.reset();
    EXPECT_FALSE(exclusive(other));
    EXPECT_EQ(scene.lockFileText(), "");
    close(other);
    EXPECT_EQ(holderSeenByAnotherProcess(scene.directories), 5)
        << "the device still open here without a lock, beside the pseudo-terminal's master";
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
}

TEST(PortLockTest, WithoutAUsableLockDirectoryThePortIsHeldByTheOtherLocks) {
    Scene scene;
    const std::vector<std::string> none = {scene.directory.path() + "/missing"};
    const int fd = scene.line.openSlave();
    std::unique_ptr<PortLock> lock;
    ASSERT_EQ(PortLock::acquire(fd, "COM2", lock, none), 0);
    EXPECT_EQ(lock->lockFile(), "");
    EXPECT_EQ(holderSeenByAnotherProcess(none), 2) << "by the lock on the device";
    lock.reset();
    close(fd);
}

// An ordinary user cannot read another user's lock file at 0600, nor see which files the
// other user's programs have open: the lock file still holds the port, and the programs
// that were not seen are said to be hidden, never taken for nobody.
TEST(PortLockTest, AsAnOrdinaryUserAnUnreadableLockFileHoldsAndHiddenProgramsAreNoted) {
    if (geteuid() != 0) GTEST_SKIP() << "the other user here is root";
    Scene scene;
    OtherProgram rootsProgram(scene.line, Holding::OpenOnly);
    const int fd = scene.line.openSlave();
    const std::string closed = scene.directory.path() + "/closed";
    ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
    scene.directory.write("closed/LCK.." + scene.ptsName(), lockFileNaming(rootsProgram.pid()));
    {
        support::OrdinaryUser user;
        if (!user.active()) GTEST_SKIP() << "cannot act as an ordinary user";
        const platform::PortUsers users = platform::findPortUsers("COM2", scene.directories);
        EXPECT_TRUE(users.holders.empty()) << "root's program is not this user's to see";
        EXPECT_TRUE(users.othersHidden);
        EXPECT_TRUE(platform::findPortUsers("COM2", {closed}).holders.empty())
            << "a lock directory this user may not search shows nothing";
    }
    EXPECT_FALSE(platform::findPortUsers("COM2", scene.directories).othersHidden)
        << "root sees every program";

    scene.writeLockFile(lockFileNaming(rootsProgram.pid()));
    ASSERT_EQ(chmod(scene.lockFile().c_str(), 0600), 0);
    {
        support::OrdinaryUser user;
        const platform::PortUsers users = platform::findPortUsers("COM2", scene.directories);
        ASSERT_EQ(users.holders.size(), 1u);
        EXPECT_EQ(users.holders[0].by, PortHolder::Lock::HiddenLockFile);
        std::unique_ptr<PortLock> lock;
        EXPECT_EQ(PortLock::acquire(fd, "COM2", lock, scene.directories), EEXIST);
        EXPECT_EQ(lock, nullptr);
    }
    EXPECT_EQ(scene.lockFileText(), lockFileNaming(rootsProgram.pid()))
        << "the holder's lock file is left alone";
    close(fd);
}

// With too few descriptors left, the look for holders fails part way: at the lock files,
// at /proc, or at a pseudo-terminal's master (the far end); the port is refused with the
// errno of the look, never taken as free or as held.
TEST(PortLockTest, ALookThatRunsOutOfDescriptorsRefusesThePortWithItsErrno) {
    Scene scene;
    OtherProgram farEnd(scene.line, Holding::FarEnd);
    for (int free = 0; free <= 2; ++free) {
        const pid_t child = fork();
        if (child == 0) {
            const int fd = scene.line.openSlave();
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = 64;
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(10);
            std::vector<int> taken;
            for (int spare; (spare = dup(0)) >= 0;) taken.push_back(spare);
            for (int left = 0; left < free; ++left) {
                close(taken.back());
                taken.pop_back();
            }
            const platform::PortUsers users = platform::findPortUsers("COM2", scene.directories);
            if (users.lookError != EMFILE) _exit(11);
            std::unique_ptr<PortLock> lock;
            const int refusal = PortLock::acquire(fd, "COM2", lock, scene.directories);
            _exit(refusal == EMFILE ? 0 : 12);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << free << " descriptors left; 11: the look's error, 12: the refusal";
    }
}

TEST(PortLockTest, NamesEachHolderInWords) {
    struct Case {
        PortHolder holder;
        const char* text;
    };
    const Case cases[] = {
        {{PortHolder::Lock::LockFile, 4242, "picocom"}, "picocom (process 4242), by its lock file"},
        {{PortHolder::Lock::DeviceLock, 0, ""}, "a program, by a lock on the device"},
        {{PortHolder::Lock::None, 77, "screen"}, "screen (process 77), without a lock"},
        {{PortHolder::Lock::HiddenLockFile, 0, ""},
         "a program, by a lock file this user may not read"},
        {{PortHolder::Lock::None, 5155, "\x1b]0;PWNED\x07\x1b[2J"},
         "[1B]]0;PWNED[7][1B][2J (process 5155), without a lock"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::holderText(c.holder), c.text);
}

}  // namespace
