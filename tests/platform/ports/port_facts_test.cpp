// The facts of a port as gathered from the file system: links in the working directory,
// a path given on the command line, a by-id directory, the kernel's lists of terminal
// drivers and consoles and its word on a UART, here stand-ins in a temporary directory;
// access as an ordinary user. Every link leads to a pseudo-terminal of the test's own,
// never to a device of the machine: the temporary directory's clean-up changes the modes
// of what its entries lead to.
#include "platform/ports/port_facts.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/fake_platform.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/port_holders.h"

namespace {

namespace fs = std::filesystem;

using platform::PortKind;
using support::PseudoTerminal;

// The kernel's list of terminal drivers, as far as the tests need it.
constexpr char TerminalDrivers[] =
    "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
    "/dev/console         /dev/console    5       1 system:console\n"
    "/dev/ptmx            /dev/ptmx       5       2 system\n"
    "/dev/vc/0            /dev/vc/0       4       0 system:vtmaster\n"
    "serial               /dev/ttyS       4 64-111 serial\n"
    "pty_slave            /dev/pts      136 0-1048575 pty:slave\n"
    "pty_master           /dev/ptm      128 0-1048575 pty:master\n"
    "unknown              /dev/tty        4 1-63 console\n";

// Each test gets a fresh directory and pseudo-terminal. Names given without a path, such as COM1,
// are looked up in the working directory, which is the temporary one.
class PortFactsTest : public testing::Test {
protected:
    void SetUp() override {
        // Without a pseudo-terminal the tests would link to and look at an empty path, so the
        // set-up fails first.
        ASSERT_FALSE(line.device().empty());
        directory.write("drivers", TerminalDrivers);
    }

    // Stand-ins for /dev/serial/by-id, /sys/class/tty and the kernel's lists, inside the
    // working directory.
    platform::PortFactsSources sources() const {
        // Nothing but paths is passed on, so a test may rewrite drivers, consoles or cmdline
        // between two looks and call sources() again.
        platform::PortFactsSources stand;
        stand.byIdDirectory = directory.path() + "/by-id";
        stand.ttyClassDirectory = directory.path() + "/tty-class";
        stand.lockDirectories = {directory.path()};
        stand.ttyDriversFile = directory.path() + "/drivers";
        stand.consolesFile = directory.path() + "/consoles";
        stand.kernelCommandLine = directory.path() + "/cmdline";
        return stand;
    }

    support::TempDirectory directory;
    PseudoTerminal line;
};

TEST_F(PortFactsTest, FollowsALinkHereToItsDeviceAndFindsItsByIdName) {
    PseudoTerminal other;
    fs::create_directory("by-id");
    // A second adapter in by-id shows that the name is chosen by the device it leads to and not by
    // being the first entry found.
    fs::create_symlink(other.device(), "by-id/usb-Other_Adapter-if00-port0");
    fs::create_symlink(line.device(), "by-id/usb-Maker_Adapter_A1-if00-port0");
    fs::create_symlink("by-id/usb-Maker_Adapter_A1-if00-port0", "COM1");

    // The empty list means that no device was given on the command line, so the entry COM1 in the
    // working directory decides.
    platform::PortFacts facts = platform::gatherPortFacts(1, {}, sources());
    EXPECT_EQ(facts.path, "COM1");
    EXPECT_EQ(facts.origin, platform::PortOrigin::LocalEntry);
    // The link's target is kept as written, one step and still relative, while the device below is
    // the end of the whole chain.
    EXPECT_EQ(facts.linkTarget, "by-id/usb-Maker_Adapter_A1-if00-port0");
    EXPECT_EQ(facts.device, fs::canonical(line.device()).string());
    EXPECT_EQ(facts.byIdName, directory.path() + "/by-id/usb-Maker_Adapter_A1-if00-port0");
    EXPECT_EQ(facts.kind, PortKind::Terminal);
    EXPECT_FALSE(facts.ownTerminal);
    EXPECT_EQ(facts.uart, platform::UartPresence::Unknown);
    // For another user the answer depends on the owner and mode the pseudo-terminal came with, so
    // it is checked for root alone.
    if (geteuid() == 0) {
        EXPECT_EQ(facts.accessError, 0);
    }
}

TEST_F(PortFactsTest, TellsWhatThePathComesTo) {
    fs::create_symlink("/dev/ttyUSB-none", "dangling");
    // Two links that lead to each other never reach a file, so the system gives up with ELOOP,
    // which has to stay apart from a missing target.
    fs::create_symlink("loop-b", "loop-a");
    fs::create_symlink("loop-a", "loop-b");
    directory.write("plain", "not a device");
    fs::create_directory("folder");
    // Nobody opens the other end of this FIFO, so a look that did a blocking open on it would hang
    // the test.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    struct Case {
        const char* path;
        PortKind kind;
        int lookError;
    };
    // "plain/below" goes through a plain file as if it were a directory, which gives ENOTDIR
    // instead of ENOENT; both count as missing. A lookError of 0 means that something was found,
    // even if it is no port.
    const Case cases[] = {
        {"dangling", PortKind::Missing, ENOENT},  {"plain/below", PortKind::Missing, ENOTDIR},
        {"loop-a", PortKind::LinkLoop, ELOOP},    {"plain", PortKind::PlainFile, 0},
        {"folder", PortKind::Directory, 0},       {"fifo", PortKind::Fifo, 0},
        {"/dev/null", PortKind::NotATerminal, 0}, {line.device().c_str(), PortKind::Terminal, 0},
    };
    for (const Case& c : cases) {
        // The options are listed by port, COM1 first, so the path in second place belongs to port
        // 2 and the empty first one gives nothing for COM1.
        platform::PortFacts facts = platform::lookAtPort(2, {"", c.path}, sources());
        EXPECT_EQ(facts.path, c.path);
        EXPECT_EQ(facts.origin, platform::PortOrigin::Option) << c.path;
        EXPECT_EQ(facts.kind, c.kind) << c.path;
        EXPECT_EQ(facts.lookError, c.lookError) << c.path;
    }
    platform::PortFacts null = platform::lookAtPort(2, {"", "/dev/null"}, sources());
    EXPECT_EQ(null.deviceNumber, makedev(1, 3));

    // /dev/null is 1:3 and no row of the drivers' list has major number 1, which is how it was
    // told apart above. With the list missing that conclusion cannot be drawn, and the look leaves
    // the kind at Terminal.
    platform::PortFactsSources noDriverList = sources();
    noDriverList.ttyDriversFile = directory.path() + "/missing";
    EXPECT_EQ(platform::lookAtPort(2, {"", "/dev/null"}, noDriverList).kind, PortKind::Terminal)
        << "without the kernel's list, the open itself tells";
}

// Only a serial driver's device and a pseudo-terminal's slave are lines; the kernel's list
// of drivers tells the others by their type. The nodes are the machine's own, only looked at.
TEST_F(PortFactsTest, TellsASerialLineFromTheMachinesOtherTerminalsByTheirDriver) {
    struct Case {
        const char* path;
        PortKind kind;
        const char* role;
    };
    // Each answer comes from the row of TerminalDrivers that covers the node's numbers: /dev/tty5
    // is 4:5 and falls in 4 1-63, of type console, while /dev/ttyS0 is 4:64 and falls in 64-111,
    // of type serial. Major number 4 alone would not tell them apart.
    const Case cases[] = {
        {"/dev/tty5", PortKind::NotALine, "a virtual console"},
        {"/dev/tty0", PortKind::NotALine, "the virtual console in front"},
        {"/dev/console", PortKind::NotALine, "the system console"},
        {"/dev/ptmx", PortKind::NotALine, "the multiplexer of pseudo-terminals"},
        {"/dev/ttyS0", PortKind::Terminal, ""},
        {line.device().c_str(), PortKind::Terminal, ""},
    };
    for (const Case& c : cases) {
        if (access(c.path, F_OK) != 0) continue;  // a machine without that node
        const platform::PortFacts facts = platform::lookAtPort(2, {"", c.path}, sources());
        EXPECT_EQ(facts.kind, c.kind) << c.path;
        EXPECT_EQ(facts.terminalRole, c.role) << c.path;
        EXPECT_TRUE(facts.users.holders.empty() && facts.users.farEnds.empty()) << c.path;
    }
    // The pseudo-terminal's major number 136 now falls to a driver of an unknown type. The role
    // then quotes that type, with its escape byte written as [1B] so that a terminal showing it
    // does not act on it.
    directory.write("drivers",
                    "serial /dev/ttyS 4 64-111 serial\n"
                    "odd /dev/odd 136 0-1048575 \x1b[2Jodd\n");
    EXPECT_EQ(platform::lookAtPort(2, {"", line.device()}, sources()).terminalRole,
              "a terminal of the kind [1B][2Jodd");
}

TEST_F(PortFactsTest, LooksUpTheBuiltInPortWithoutAnEntryHere) {
    // The working directory holds no COM1 and no option is given, so the built-in path remains.
    // The checks stay with path and origin, so the test does not need a /dev/ttyS0 on the machine.
    platform::PortFacts builtIn = platform::lookAtPort(1, {}, sources());
    EXPECT_EQ(builtIn.path, "/dev/ttyS0");
    EXPECT_EQ(builtIn.origin, platform::PortOrigin::BuiltIn);
    EXPECT_EQ(builtIn.linkTarget, "");
}

TEST_F(PortFactsTest, ReadsTheKernelsWordOnTheUartBehindTheDevice) {
    fs::create_symlink(line.device(), "COM1");
    // The class entry goes by the last part of the device's path: for /dev/pts/3 it is
    // tty-class/3/type. COM1 is a link, so this also shows that the name is taken from the device
    // and not from the link.
    const std::string typeFile =
        "tty-class/" + fs::path(line.device()).filename().string() + "/type";
    fs::create_directories(fs::path(typeFile).parent_path());
    struct Case {
        const char* type;  // the kernel's UART type; null: no such file
        platform::UartPresence uart;
    };
    for (Case c : {Case{"0\n", platform::UartPresence::Missing},
                   Case{"4\n", platform::UartPresence::Present},
                   Case{nullptr, platform::UartPresence::Unknown}}) {
        // The type of the previous pass must not linger, or the null case would read "4" and find
        // a UART. Removing a file that is not there yet, as on the first pass, is no error.
        fs::remove(typeFile);
        if (c.type != nullptr) directory.write(typeFile, c.type);
        EXPECT_EQ(platform::lookAtPort(1, {}, sources()).uart, c.uart)
            << (c.type ? c.type : "no type");
    }
}

TEST_F(PortFactsTest, KnowsTheKernelsConsoleByItsCommandLineOrItsListOfConsoles) {
    const std::string name = fs::path(line.device()).filename().string();
    struct stat device {};
    ASSERT_EQ(stat(line.device().c_str(), &device), 0);
    // The form used in the list of consoles, such as 136:3 for /dev/pts/3.
    const std::string numbers =
        std::to_string(major(device.st_rdev)) + ":" + std::to_string(minor(device.st_rdev));
    struct Case {
        std::string commandLine;
        std::string consoles;
        std::string named;
    };
    // The first case needs the second console= and has to cut off ",115200n8". The second lists
    // the device under the name "other", so its numbers must match. The third appends a 0 to the
    // name, say 30 for 3, which must not pass for the device.
    const Case cases[] = {
        {"quiet console=tty0 console=" + name + ",115200n8 ro", "", "console=" + name},
        {"quiet", "ttyS0                -W- (EC p a)    4:64\nother -W- (E) " + numbers + "\n",
         "/proc/consoles"},
        {"console=" + name + "0", "ttyS0                -W- (EC p a)    4:64\n", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        directory.write("cmdline", c.commandLine);
        directory.write("consoles", c.consoles);
        EXPECT_EQ(platform::lookAtPort(2, {"", line.device()}, sources()).kernelConsole, c.named)
            << c.commandLine << " / " << c.consoles;
    }
}

// Standard input on another file for the life of the object.
class StandardInputOn {
public:
    // The former standard input is duplicated before dup2 replaces it; the other way round it
    // would be lost.
    explicit StandardInputOn(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
    ~StandardInputOn() {
        dup2(saved_, STDIN_FILENO);
        // dup2 leaves saved_ open, so it has to be closed separately or each use would leak a
        // descriptor.
        close(saved_);
    }
    // A copy would put back and close the same descriptor a second time.
    StandardInputOn(const StandardInputOn&) = delete;
    StandardInputOn& operator=(const StandardInputOn&) = delete;

private:
    int saved_;
};

TEST_F(PortFactsTest, KnowsTheTerminalThisProgramRunsIn) {
    const int terminal = line.openSlave();
    ASSERT_GE(terminal, 0);
    {
        // The block bounds the change: at its end the former standard input is back, before the
        // second look is made.
        StandardInputOn input(terminal);
        platform::PortFacts facts = platform::lookAtPort(2, {"", line.device()}, sources());
        EXPECT_TRUE(facts.ownTerminal);
        EXPECT_TRUE(facts.users.holders.empty()) << "its other users are beside the point";
    }
    // The test closes this descriptor itself, so that neither it nor standard input is on the
    // pseudo-terminal when the last look expects ownTerminal to be false.
    close(terminal);
    EXPECT_FALSE(platform::lookAtPort(2, {"", line.device()}, sources()).ownTerminal);
}

TEST_F(PortFactsTest, SeesAccessAsTheUserAndTheDevicesGroup) {
    const group* dialout = getgrnam("dialout");
    // The result is used below for its group number, so a null one must end the test first.
    if (dialout == nullptr) GTEST_SKIP() << "no group dialout";
    if (geteuid() != 0) GTEST_SKIP() << "giving the device to dialout takes root";
    // Changing the owner takes root, so device and link are prepared before OrdinaryUser takes
    // effect.
    ASSERT_EQ(chown(line.device().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(line.device().c_str(), 0660), 0);
    fs::create_symlink(line.device(), "COM2");

    support::OrdinaryUser user;
    if (!user.active()) GTEST_SKIP() << "cannot act as an ordinary user";
    platform::PortFacts facts = platform::gatherPortFacts(2, {}, sources());
    // The device is root's with mode 0660, which gives nothing to a user outside dialout. The
    // report needs owner, group and mode as well, to say why access is denied.
    EXPECT_EQ(facts.accessError, EACCES);
    EXPECT_EQ(facts.group, "dialout");
    EXPECT_EQ(facts.owner, "root");
    EXPECT_EQ(facts.mode, 0660u);
    // Two separate facts: whether the group counts for this process now, and whether the user is
    // listed in it. A user added after logging in has the second without the first.
    EXPECT_FALSE(facts.inGroupNow);
    EXPECT_FALSE(facts.listedInGroup);
}

}  // namespace
