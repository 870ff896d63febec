// Who uses a port, on a real pseudo-terminal linked as COM2 with a lock directory of the
// test's own: each kind of holder as it is seen, the far end, lock files of other names,
// other users' programs, a look short of descriptors, and the holder in words.
#include "platform/ports/port_users.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "tests/support/ordinary_user.h"
#include "tests/support/port_holders.h"
#include "tests/support/port_scene.h"

namespace {

using platform::PortHolder;
using support::Holding;
using support::lockFileNaming;
using support::OtherProgram;
using support::Standing;

TEST(PortUsersTest, EachKindOfHolderIsSeenByItsLockAndAStaleOneIsNone) {
    struct Case {
        Standing standing;
        std::optional<PortHolder::Lock> seen;  // how the holder is seen; none: the port is free
        bool farEnd = false;                   // the process is seen at the far end instead
    };
    const Case cases[] = {
        {Standing::Nobody, std::nullopt},
        {Standing::LockFileByBaseName, PortHolder::Lock::LockFile},
        {Standing::LockFileByLinkName, PortHolder::Lock::LockFile},
        {Standing::DeviceLock, PortHolder::Lock::DeviceLock},
        {Standing::OpenOnly, PortHolder::Lock::None},
        {Standing::Exclusive, PortHolder::Lock::None},
        {Standing::FarEnd, std::nullopt, true},
        {Standing::LockFile, PortHolder::Lock::LockFile},
        {Standing::LockFileOfZombie, std::nullopt},
        {Standing::LockFileOfEndedProcess, std::nullopt},
        {Standing::LockFileOfNoProcess, std::nullopt},
    };
    for (const Case& c : cases) {
        const char* label = support::standingText(c.standing);
        support::PortScene scene;
        support::Others others;
        const pid_t pid = support::standOn(scene, c.standing, others);

        const platform::PortUsers users = platform::findPortUsers("COM2", scene.directories);
        ASSERT_EQ(users.holders.size(), c.seen ? 1u : 0u) << label;
        if (c.seen) {
            EXPECT_EQ(users.holders[0].by, *c.seen) << label;
            EXPECT_EQ(users.holders[0].pid, pid) << label;
            EXPECT_EQ(users.holders[0].program, OtherProgram::HolderName) << label;
        }
        ASSERT_EQ(users.farEnds.size(), c.farEnd ? 1u : 0u) << label;
        if (c.farEnd) {
            EXPECT_EQ(users.farEnds[0].pid, pid) << label;
        }
    }
}

// A link of the same name elsewhere may lead to another device: a lock file under the
// link's name whose program does not use this device is another port's.
TEST(PortUsersTest, ALockFileUnderTheLinksNameOfAnotherDeviceHoldsNothingHere) {
    support::PortScene scene;
    support::PseudoTerminal otherLine;
    OtherProgram elsewhere(otherLine, Holding::OpenOnly);
    scene.directory.write("lock/LCK..COM2", lockFileNaming(elsewhere.pid()));

    EXPECT_TRUE(platform::findPortUsers("COM2", scene.directories).holders.empty());
}

// An ordinary user cannot read another user's lock file at 0600, nor see which files the
// other user's programs have open: the lock file still holds the port, and the programs
// that were not seen are said to be hidden, never taken for nobody.
TEST(PortUsersTest, AsAnOrdinaryUserAnUnreadableLockFileHoldsAndHiddenProgramsAreNoted) {
    if (geteuid() != 0) GTEST_SKIP() << "the other user here is root";
    support::PortScene scene;
    OtherProgram rootsProgram(scene.line, Holding::OpenOnly);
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
    }
}

// With too few descriptors left, the look fails part way: at the lock files, at /proc, or
// at a pseudo-terminal's master (the far end). It says so with its errno, never taking the
// port for free or held.
TEST(PortUsersTest, ALookThatRunsOutOfDescriptorsSaysSo) {
    support::PortScene scene;
    OtherProgram farEnd(scene.line, Holding::FarEnd);
    for (int free = 0; free <= 2; ++free) {
        const pid_t child = fork();
        if (child == 0) {
            if (!support::keepOnlyDescriptors(free)) _exit(10);
            const platform::PortUsers users = platform::findPortUsers("COM2", scene.directories);
            _exit(users.lookError == EMFILE ? 0 : 11);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << free << " descriptors left; 11: the look's error";
    }
}

TEST(PortUsersTest, NamesEachHolderInWords) {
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
