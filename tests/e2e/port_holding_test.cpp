// The real program and its port: held alone while open, so that a second console on the
// same line is refused until the first lets go, and so is a line that another program has
// open without a lock; never the terminal it runs in; a lock left by a program that has
// ended, even one not yet collected, is no hold. The line is the port given with --com2.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "platform/ports/port_users.h"
#include "tests/e2e/start_up.h"
#include "tests/e2e/terminal_given_back.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/fake_platform.h"
#include "tests/support/port_holders.h"

namespace {

using e2e::TerminalSession;

// The first holder another process sees on the device the path leads to.
std::optional<platform::PortHolder> holderOf(const std::string& path) {
    platform::PortUsers users = platform::findPortUsers(path);
    // An empty list means the device is free, and front() may be read only once a holder is known
    // to exist.
    if (users.holders.empty()) return std::nullopt;
    return users.holders.front();
}

constexpr int PromptRow = 25;
// The number tells the refusals apart: 70 when another process holds the line, 55 when the line is
// the program's own terminal. The texts are compared with the whole row, so their spacing counts.
constexpr std::string_view HeldMessage = "ERROR NUMBER  70.. press any key to continue";
constexpr std::string_view OwnTerminalMessage = "ERROR NUMBER  55.. press any key to continue";
constexpr std::string_view NotOpenMessage = "file not open.. press any key to continue";

bool promptIs(const TerminalSession& session, std::string_view text) {
    return session.row(PromptRow) == text;
}

// After a refused open: the message answered, then the wake-up and the clock commands,
// which find the port closed, up to the main menu.
void passTheRefusal(TerminalSession& session, std::string_view message) {
    // A failed ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(session.waitUntil([&] { return promptIs(session, message); }))
        << session.screenText();
    // Four Enters: the first answers the refusal, the others the messages that follow it. Each
    // wait also accepts the start-up's last prompt, told from the error messages by the " .."
    // after "continue", where they end.
    for (int send = 0; send < 4; ++send) {
        session.type("\r");
        ASSERT_TRUE(session.waitUntil([&] {
            return promptIs(session, NotOpenMessage) ||
                   session.screenText().find(" press any key to continue ..") != std::string::npos;
        })) << session.screenText();
    }
    session.type("x");
    ASSERT_TRUE(session.waitUntil([&] { return rowStartsWith(session, 1, "    Terminal"); }))
        << session.screenText();
}

class KorvexOnItsPort : public testing::Test {
protected:
    support::TempDirectory directory;
};

TEST_F(KorvexOnItsPort, ASecondConsoleIsRefusedUntilTheFirstLetsGoThenTriesAgainWithB) {
    // Declared before the consoles, so it is destroyed after them and the line outlives both.
    e2e::ControllerLine controller("COM2");
    TerminalSession first(KORVEX_BINARY, 25, 80);
    ASSERT_NO_FATAL_FAILURE(passStartUp(first));
    std::optional<platform::PortHolder> holder = holderOf("COM2");
    ASSERT_TRUE(holder.has_value()) << "the first console's hold is seen";
    EXPECT_EQ(holder->pid, first.pid());
    EXPECT_EQ(holder->program, "korvex");
    {
        // A third run, with --ports, made while the first console still holds the line; its output
        // is complete once it has exited.
        TerminalSession ports(KORVEX_BINARY, e2e::Launch{{"--ports"}, {}}, 25, 80);
        ports.waitForExit();
        const std::string named =
            "held by: korvex (process " + std::to_string(first.pid()) + "), by its lock file\r\n";
        EXPECT_NE(ports.output.find(named), std::string::npos) << ports.output;
    }

    TerminalSession second(KORVEX_BINARY, 25, 80);
    ASSERT_NO_FATAL_FAILURE(confirmThePortDialog(second));
    ASSERT_NO_FATAL_FAILURE(passTheRefusal(second, HeldMessage));
    // Marks how much the line had received before the second console gets the port, so that the
    // first console's start-up bytes stay out of the later check. Bytes sent by the first while
    // quitting would still count and break it.
    const std::size_t sentByTheFirst = controller.received().size();

    ASSERT_NO_FATAL_FAILURE(e2e::quitFromTheMenu(first));
    // The exit is awaited before the hold is looked up, or the lookup could still find the first
    // console on its way out.
    EXPECT_EQ(first.waitForExit(), 0);
    EXPECT_FALSE(holderOf("COM2").has_value()) << "let go on the way out";

    // On the main menu B opens the baud dialog, and confirming it tries the port again in the same
    // process.
    second.type("b");
    ASSERT_NO_FATAL_FAILURE(confirmThePortDialog(second));
    EXPECT_TRUE(second.waitUntil([&] {
        return controller.received().substr(sentByTheFirst) == "\r\r";
    })) << "the second console's wake-up on the line";
    EXPECT_NE(second.row(PromptRow), HeldMessage) << second.screenText();
    holder = holderOf("COM2");
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->pid, second.pid());

    // The other way out: ended by a signal, the console must give up its hold too. SIGTERM is 15,
    // so the status expected is 143.
    second.signal(SIGTERM);
    EXPECT_EQ(second.waitForExit(), 128 + SIGTERM);
    EXPECT_FALSE(holderOf("COM2").has_value()) << "let go on the way out";
}

// The console on the line given with --com2, as the operator starts it.
TerminalSession consoleOn(const std::string& device) {
    return TerminalSession(KORVEX_BINARY, e2e::Launch{{"--com2", device}, {}}, 25, 80);
}

TEST_F(KorvexOnItsPort, ALineAnotherProgramHasOpenWithoutALockIsNamedAndRefusedWith70) {
    e2e::ControllerLine controller("line");
    // The link's target, so that the other program and the console are both given the device by
    // its own name.
    const std::string device = std::filesystem::read_symlink("line").string();
    auto other = std::make_unique<support::OtherProgram>(device, support::Holding::OpenOnly);
    {
        TerminalSession ports(KORVEX_BINARY, e2e::Launch{{"--ports", "--com2", device}, {}}, 25,
                              80);
        ports.waitForExit();
        const std::string named = "  held by: port-holder (process " +
                                  std::to_string(other->pid()) + "), without a lock\r\n" +
                                  "  far end: ";
        EXPECT_NE(ports.output.find(named), std::string::npos) << ports.output;
        EXPECT_NE(ports.output.find("  verdict: not usable: another program holds it\r\n"),
                  std::string::npos)
            << ports.output;
    }

    TerminalSession console = consoleOn(device);
    ASSERT_NO_FATAL_FAILURE(confirmThePortDialog(console));
    ASSERT_NO_FATAL_FAILURE(passTheRefusal(console, HeldMessage));
    EXPECT_EQ(controller.received(), "") << "nothing on a line another program reads";

    other.reset();
    console.type("b");
    ASSERT_NO_FATAL_FAILURE(confirmThePortDialog(console));
    EXPECT_TRUE(console.waitUntil([&] { return controller.received() == "\r\r"; }))
        << "the wake-up, once the other program has gone: " << controller.received();
    ASSERT_NO_FATAL_FAILURE(e2e::quitFromTheMenu(console));
    EXPECT_EQ(console.waitForExit(), 0);
}

TEST_F(KorvexOnItsPort, ALockFileOfAProgramThatHasEndedButIsNotCollectedHoldsNothing) {
    const std::string lockDirectory = platform::defaultLockDirectories().back();
    if (access(lockDirectory.c_str(), W_OK) != 0) GTEST_SKIP() << "cannot write " << lockDirectory;
    e2e::ControllerLine controller("line");
    const std::string device = std::filesystem::read_symlink("line").string();
    // The lock is named after the last part of the device's path: /dev/pts/5 gives LCK..5.
    const std::string lockFile =
        lockDirectory + "/LCK.." + std::filesystem::path(device).filename().string();
    // An ended process keeps its number until its parent collects it, so a check that merely asks
    // whether the process exists would take this lock for a live one.
    support::Zombie ended;
    {
        // The inner scope closes the file, so its text is written out before the console starts.
        std::ofstream lock(lockFile);
        lock << support::lockFileNaming(ended.pid());
    }

    TerminalSession console = consoleOn(device);
    ASSERT_NO_FATAL_FAILURE(passStartUp(console));
    // Only the beginning is compared, since the start-up sends more after the wake-up.
    EXPECT_EQ(controller.received().rfind("\r\r", 0), 0u) << controller.received();
    std::optional<platform::PortHolder> holder = holderOf(device);
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->pid, console.pid()) << "the stale lock file taken over";
    ASSERT_NO_FATAL_FAILURE(e2e::quitFromTheMenu(console));
    EXPECT_EQ(console.waitForExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

// Under a tight limit of open files the look for the port's holders runs short of
// descriptors part way: that is 67, never a holder made of the far end, and nothing goes
// out on the line.
TEST_F(KorvexOnItsPort, ALookForHoldersShortOfDescriptorsIs67NotAHolder) {
    e2e::ControllerLine controller("COM2");
    // Only the terminal inherited, as from a login shell, then at most 12 descriptors.
    TerminalSession console(
        [] {
            for (int fd = 3; fd < 1024; ++fd) close(fd);
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = 12;
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 126;
            execl(KORVEX_BINARY, KORVEX_BINARY, "--log", "s.log", static_cast<char*>(nullptr));
            return 127;
        },
        25, 80);
    ASSERT_NO_FATAL_FAILURE(confirmThePortDialog(console));
    ASSERT_TRUE(console.waitUntil([&] {
        return promptIs(console, "ERROR NUMBER  67.. press any key to continue");
    })) << console.screenText();
    EXPECT_EQ(controller.received(), "");
    std::ifstream log("s.log");
    const std::string record((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(record.find("ERROR NUMBER  67 -- opening COM2: COM2 -> "), std::string::npos)
        << record;
    EXPECT_NE(record.find(": Too many open files\n"), std::string::npos) << record;
}

struct OwnTerminal {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    bool byControllingName;  // COM2 leads to /dev/tty rather than to the terminal's own name
};

// GoogleTest finds this by the argument's type and uses it in its messages; without it the struct
// would be printed as raw bytes.
void PrintTo(const OwnTerminal& terminal, std::ostream* out) {
    *out << terminal.name;
}

class KorvexOnItsOwnTerminal : public KorvexOnItsPort,
                               public testing::WithParamInterface<OwnTerminal> {};

TEST_P(KorvexOnItsOwnTerminal, IsRefusedAndTheTerminalKeepsWorking) {
    const bool byControllingName = GetParam().byControllingName;
    TerminalSession session(
        [byControllingName] {
            // Runs in the child, where standard input is the session's terminal; ttyname in the
            // test process would name another one, or none.
            const char* terminal = byControllingName ? "/dev/tty" : ttyname(STDIN_FILENO);
            if (terminal == nullptr || symlink(terminal, "COM2") != 0) return 126;
            // execl returns only when it fails, so 127 means that the program did not start, and
            // 126 that the link could not be made.
            execl(KORVEX_BINARY, KORVEX_BINARY, static_cast<char*>(nullptr));
            return 127;
        },
        25, 80);
    ASSERT_NO_FATAL_FAILURE(confirmThePortDialog(session));
    ASSERT_NO_FATAL_FAILURE(passTheRefusal(session, OwnTerminalMessage));
    ASSERT_NO_FATAL_FAILURE(e2e::quitFromTheMenu(session));
    EXPECT_EQ(session.waitForExit(), 0);
    expectTerminalGivenBack(session);
}

INSTANTIATE_TEST_SUITE_P(Links, KorvexOnItsOwnTerminal,
                         testing::Values(OwnTerminal{"ByItsName", false},
                                         OwnTerminal{"AsTheControllingTerminal", true}),
                         [](const testing::TestParamInfo<OwnTerminal>& tested) {
                             return std::string(tested.param.name);
                         });

}  // namespace
