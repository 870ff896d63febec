// The real program in a directory others may write (mode 1777): a KORVEX.DAT that is
// another user's link is a settings file that cannot be opened, and nothing is written
// where it leads; the user's own link is followed.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/e2e/start_up.h"
#include "tests/e2e/terminal_given_back.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/fake_platform.h"

namespace {

namespace fs = std::filesystem;
using e2e::TerminalSession;

// Its 33 bytes tell it from the 158 bytes of defaults, so a write through the link shows by size
// as well as by content.
constexpr std::string_view Someone = "a file of 33 bytes, not the DAT.\n";

class KorvexInASharedDirectory : public testing::Test {
protected:
    // The victim goes into the outer directory and the working directory changes last, so a
    // relative KORVEX.DAT lies in the shared one while its target is one level up. A skip or a
    // fatal failure here keeps the test body from running.
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to be made";
        const passwd* nobody = ::getpwnam("nobody");
        other = nobody != nullptr ? nobody->pw_uid : 65534;
        directory.write("victim", Someone);
        fs::create_directory("shared");
        // The mode is set in a step of its own because the umask would cut it at creation; the
        // leading 1 is the sticky bit.
        ASSERT_EQ(::chmod("shared", 01777), 0);
        ASSERT_EQ(::chdir("shared"), 0);
    }

    void link(const std::string& target, uid_t owner) const {
        fs::create_symlink(directory.path() + "/" + target, "KORVEX.DAT");
        // lchown changes the link itself, so it works on a dangling link too, where chown would
        // fail; a group of -1 leaves the group alone.
        ASSERT_EQ(::lchown("KORVEX.DAT", owner, static_cast<gid_t>(-1)), 0);
    }

    support::TempDirectory directory;
    uid_t other = 0;
};

TEST_F(KorvexInASharedDirectory, RefusesAnotherUsersLinkAndWritesNothingWhereItLeads) {
    for (const char* target : {"victim", "elsewhere"}) {  // a file, and a dangling link
        SCOPED_TRACE(target);
        // Takes away the link of the round before, not its target, since create_symlink fails on a
        // name that exists.
        fs::remove("KORVEX.DAT");
        ASSERT_NO_FATAL_FAILURE(link(target, other));
        TerminalSession session(KORVEX_BINARY, 25, 80);
        EXPECT_EQ(session.waitForExit(), 1);
        e2e::expectTerminalGivenBack(session);
        EXPECT_NE(session.screenText().find(
                      "korvex: loading KORVEX.DAT: path to filename not found (error 75)"),
                  std::string::npos)
            << session.screenText();
        EXPECT_EQ(directory.read("victim"), Someone);
        EXPECT_FALSE(fs::exists(directory.path() + "/elsewhere"));
    }
}

TEST_F(KorvexInASharedDirectory, FollowsTheUsersOwnLink) {
    ASSERT_NO_FATAL_FAILURE(link("victim", ::geteuid()));
    TerminalSession session(KORVEX_BINARY, 25, 80);
    ASSERT_TRUE(session.waitForText(e2e::PortQuestion)) << session.screenText();
    // The size is asked of the target's own path: had the program replaced the link by a new file,
    // this would still be 33.
    EXPECT_EQ(fs::file_size(directory.path() + "/victim"), 158u) << "the defaults written there";
    session.signal(SIGTERM);
    EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
}

}  // namespace
