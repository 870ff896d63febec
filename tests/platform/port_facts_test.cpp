// The facts of a port as gathered from the file system: links in the working directory,
// a by-id directory and the kernel's word on a UART, here stand-ins in a temporary
// directory; access as an ordinary user. Every link leads to a pseudo-terminal of the
// test's own, never to a device of the machine: the temporary directory's clean-up
// changes the modes of what its entries lead to.
#include "platform/port_facts.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/fake_platform.h"
#include "tests/support/ordinary_user.h"

namespace {

namespace fs = std::filesystem;

// A pseudo-terminal's far end: a character device that exists for the test's life.
class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            device_ = ptsname(master_);
    }
    ~PseudoTerminal() {
        if (master_ >= 0) close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    const std::string& device() const { return device_; }

private:
    int master_ = -1;
    std::string device_;
};

class PortFactsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(line.device().empty()) << "no pseudo-terminal"; }

    // Stand-ins for /dev/serial/by-id and /sys/class/tty, inside the working directory.
    platform::PortFactsSources sources() const {
        return {directory.path() + "/by-id", directory.path() + "/tty-class"};
    }

    support::TempDirectory directory;
    PseudoTerminal line;
};

TEST_F(PortFactsTest, FollowsALinkHereToItsDeviceAndFindsItsByIdName) {
    PseudoTerminal other;
    fs::create_directory("by-id");
    fs::create_symlink(other.device(), "by-id/usb-Other_Adapter-if00-port0");
    fs::create_symlink(line.device(), "by-id/usb-Maker_Adapter_A1-if00-port0");
    fs::create_symlink("by-id/usb-Maker_Adapter_A1-if00-port0", "COM1");

    platform::PortFacts facts = platform::gatherPortFacts(1, sources());
    EXPECT_EQ(facts.path, "COM1");
    EXPECT_TRUE(facts.localEntry);
    EXPECT_EQ(facts.linkTarget, "by-id/usb-Maker_Adapter_A1-if00-port0");
    EXPECT_EQ(facts.device, fs::canonical(line.device()).string());
    EXPECT_EQ(facts.byIdName, directory.path() + "/by-id/usb-Maker_Adapter_A1-if00-port0");
    EXPECT_TRUE(facts.exists);
    EXPECT_TRUE(facts.characterDevice);
    EXPECT_EQ(facts.uart, platform::UartPresence::Unknown);
    if (geteuid() == 0) {
        EXPECT_EQ(facts.accessError, 0);
    }
}

TEST_F(PortFactsTest, TellsADanglingLinkAPlainFileAndTheBuiltInPortApart) {
    fs::create_symlink("/dev/ttyUSB-none", "COM1");
    platform::PortFacts dangling = platform::gatherPortFacts(1, sources());
    EXPECT_EQ(dangling.path, "COM1");
    EXPECT_EQ(dangling.linkTarget, "/dev/ttyUSB-none");
    EXPECT_EQ(dangling.device, "");
    EXPECT_FALSE(dangling.exists);

    directory.write("COM2", "not a device");
    platform::PortFacts plain = platform::gatherPortFacts(2, sources());
    EXPECT_EQ(plain.path, "COM2");
    EXPECT_EQ(plain.linkTarget, "");
    EXPECT_TRUE(plain.exists);
    EXPECT_FALSE(plain.characterDevice);

    fs::remove("COM1");
    platform::PortFacts builtIn = platform::gatherPortFacts(1, sources());
    EXPECT_EQ(builtIn.path, "/dev/ttyS0");
    EXPECT_FALSE(builtIn.localEntry);
    EXPECT_EQ(builtIn.linkTarget, "");
}

TEST_F(PortFactsTest, ReadsTheKernelsWordOnTheUartBehindTheDevice) {
    fs::create_symlink(line.device(), "COM1");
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
        fs::remove(typeFile);
        if (c.type != nullptr) directory.write(typeFile, c.type);
        EXPECT_EQ(platform::gatherPortFacts(1, sources()).uart, c.uart)
            << (c.type ? c.type : "no type");
    }
}

TEST_F(PortFactsTest, SeesAccessAsTheUserAndTheDevicesGroup) {
    const group* dialout = getgrnam("dialout");
    if (dialout == nullptr) GTEST_SKIP() << "no group dialout";
    if (geteuid() != 0) GTEST_SKIP() << "giving the device to dialout takes root";
    ASSERT_EQ(chown(line.device().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(line.device().c_str(), 0660), 0);
    fs::create_symlink(line.device(), "COM2");

    support::OrdinaryUser user;
    if (!user.active()) GTEST_SKIP() << "cannot act as an ordinary user";
    platform::PortFacts facts = platform::gatherPortFacts(2, sources());
    EXPECT_EQ(facts.accessError, EACCES);
    EXPECT_EQ(facts.group, "dialout");
    EXPECT_EQ(facts.owner, "root");
    EXPECT_EQ(facts.mode, 0660u);
    EXPECT_FALSE(facts.inGroupNow);
    EXPECT_FALSE(facts.listedInGroup);
}

}  // namespace
