// The port lock on a real pseudo-terminal linked as COM2, with a lock directory of the
// test's own: what each kind of holder makes of an open, what the others see while the
// port is held, and that all of it is given back.
#include "platform/serial/port_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/ports/port_users.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/port_holders.h"
#include "tests/support/port_scene.h"

namespace {

using platform::PortHolder;
using platform::PortLock;
using support::Holding;
using support::lockFileNaming;
using support::OtherProgram;
using support::PortScene;
using support::Standing;

bool exclusive(int fd) {
    int set = -1;
    EXPECT_EQ(ioctl(fd, TIOCGEXCL, &set), 0);
    return set != 0;
}

TEST(PortLockTest, EachKindOfHolderRefusesThePortAStaleOneIsTakenOver) {
    struct Case {
        Standing standing;
        int refusal;  // acquire's errno; 0: the port is taken
    };
    const Case cases[] = {
        {Standing::Nobody, 0},
        {Standing::LockFileByBaseName, EEXIST},
        {Standing::LockFileByLinkName, EEXIST},
        {Standing::DeviceLock, EWOULDBLOCK},
        {Standing::OpenOnly, EBUSY},
        {Standing::Exclusive, EBUSY},
        {Standing::FarEnd, 0},
        {Standing::LockFile, EEXIST},
        {Standing::LockFileOfZombie, 0},
        {Standing::LockFileOfEndedProcess, 0},
        {Standing::LockFileOfNoProcess, 0},
    };
    for (const Case& c : cases) {
        const char* label = support::standingText(c.standing);
        PortScene scene;
        support::Others others;
        support::standOn(scene, c.standing, others);
        const std::string lockFileBefore = scene.lockFileText();

        const int fd = scene.line.openSlave();
        std::unique_ptr<PortLock> lock;
        EXPECT_EQ(PortLock::acquire(fd, "COM2", lock, scene.directories), c.refusal) << label;
        if (c.refusal == 0) {
            ASSERT_NE(lock, nullptr) << label;
            EXPECT_EQ(lock->lockFile(), scene.lockFile()) << label;
            EXPECT_EQ(scene.lockFileText(), lockFileNaming(getpid()))
                << label << ": ten characters and a newline";
        } else {
            EXPECT_EQ(lock, nullptr) << label;
            EXPECT_EQ(scene.lockFileText(), lockFileBefore)
                << label << ": the holder's lock file is left alone";
            EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB) == 0, c.standing != Standing::DeviceLock)
                << label << ": no flock of ours is left on it";
            // A holder without a lock may hold the exclusive open itself.
            if (c.refusal != EBUSY) {
                EXPECT_FALSE(exclusive(fd)) << label << ": nor the exclusive open";
            }
        }
        lock.reset();
        if (c.refusal == 0) {
            EXPECT_EQ(scene.lockFileText(), "") << label << ": the lock file goes with the lock";
        }
        close(fd);
    }
}

// A link of the same name elsewhere may lead to another device: a lock file under the
// link's name whose program does not use this device is another port's, and left alone.
TEST(PortLockTest, ALockFileUnderTheLinksNameOfAnotherDeviceIsLeftAlone) {
    PortScene scene;
    support::PseudoTerminal otherLine;
    OtherProgram elsewhere(otherLine, Holding::OpenOnly);
    scene.directory.write("lock/LCK..COM2", lockFileNaming(elsewhere.pid()));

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
    PortScene scene;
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
    PortScene scene;
    const std::vector<std::string> none = {scene.directory.path() + "/missing"};
    const int fd = scene.line.openSlave();
    std::unique_ptr<PortLock> lock;
    ASSERT_EQ(PortLock::acquire(fd, "COM2", lock, none), 0);
    EXPECT_EQ(lock->lockFile(), "");
    EXPECT_EQ(holderSeenByAnotherProcess(none), 2) << "by the lock on the device";
    lock.reset();
    close(fd);
}

// Another user's lock file at 0600, which an ordinary user cannot read, still holds the
// port, and is left alone.
TEST(PortLockTest, AsAnOrdinaryUserAnUnreadableLockFileRefusesThePort) {
    if (geteuid() != 0) GTEST_SKIP() << "the other user here is root";
    PortScene scene;
    OtherProgram rootsProgram(scene.line, Holding::OpenOnly);
    const int fd = scene.line.openSlave();
    scene.writeLockFile(lockFileNaming(rootsProgram.pid()));
    ASSERT_EQ(chmod(scene.lockFile().c_str(), 0600), 0);
    {
        support::OrdinaryUser user;
        if (!user.active()) GTEST_SKIP() << "cannot act as an ordinary user";
        std::unique_ptr<PortLock> lock;
        EXPECT_EQ(PortLock::acquire(fd, "COM2", lock, scene.directories), EEXIST);
        EXPECT_EQ(lock, nullptr);
    }
    EXPECT_EQ(scene.lockFileText(), lockFileNaming(rootsProgram.pid()))
        << "the holder's lock file is left alone";
    close(fd);
}

// With too few descriptors left, the look for holders fails part way (see port_users):
// the port is refused with the errno of the look, never taken as free or as held.
TEST(PortLockTest, ALookThatRunsOutOfDescriptorsRefusesThePortWithItsErrno) {
    PortScene scene;
    OtherProgram farEnd(scene.line, Holding::FarEnd);
    for (int free = 0; free <= 2; ++free) {
        const pid_t child = fork();
        if (child == 0) {
            const int fd = scene.line.openSlave();
            if (!support::keepOnlyDescriptors(free)) _exit(10);
            std::unique_ptr<PortLock> lock;
            const int refusal = PortLock::acquire(fd, "COM2", lock, scene.directories);
            _exit(refusal == EMFILE ? 0 : 12);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << free << " descriptors left; 12: the refusal";
    }
}

}  // namespace
