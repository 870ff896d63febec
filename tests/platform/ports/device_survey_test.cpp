// The survey of serial devices from stand-ins for the kernel's tty class, /dev, the by-id
// names and udev's database, as a machine with two built-in ports (one of them without a
// UART), a USB adapter, a USB modem and an adapter of a driver of its own shows them.
#include "platform/ports/device_survey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace {

namespace fs = std::filesystem;

class DeviceSurveyTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories("dev");
        fs::create_directories("udev");
        // ttyXR0 gets a node but no class entry, so its by-id link has to bring it into the
        // survey. tty1 below is the reverse, a class entry without a node, and must not be listed.
        for (const char* name : {"ttyS0", "ttyS10", "ttyS1", "ttyUSB0", "ttyACM0", "ttyXR0"}) {
            directory.write(std::string("dev/") + name, "");
        }
        classEntry("ttyS0", "4", "4:64");
        // Type 0 stands for no UART: ttyS1 has a node and a class entry like its neighbours and
        // still has to drop out, while ttyS0 and ttyS10 with type 4 stay.
        classEntry("ttyS1", "0", "4:65");
        classEntry("ttyS10", "4", "4:74");
        classEntry("ttyUSB0", nullptr, "188:0");
        classEntry("ttyACM0", nullptr, "166:0");
        classEntry("tty1", nullptr, "4:1");
        fs::create_directories("by-id");
        fs::create_symlink("../dev/ttyUSB0", "by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
        fs::create_symlink("../dev/ttyXR0", "by-id/usb-Exar_XR21V1410-if00");
        // The file is named by the device's numbers, so c188:0 belongs to ttyUSB0 through the
        // 188:0 of its class entry. The doubled backslashes put a literal \x20 and \x1b into the
        // file; the survey decodes them and then shows the escape byte as [1B].
        directory.write("udev/c188:0",
                        "S:serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0\n"
                        "E:ID_VENDOR=FTDI\n"
                        "E:ID_VENDOR_ENC=FTDI\n"
                        "E:ID_VENDOR_FROM_DATABASE=Future Technology Devices International\n"
                        "E:ID_MODEL=FT232R_USB_UART\n"
                        "E:ID_MODEL_ENC=FT232R\\x20USB\\x20UART\\x1b[2J\n");
        directory.write("udev/c166:0",
                        "E:ID_VENDOR=Arduino__www.arduino.cc_\n"
                        "E:ID_MODEL_FROM_DATABASE=Uno R3 (CDC ACM)\n");
        // The numbers 4:64 are those of ttyS0. The command line names no console, so this list
        // alone has to mark the device.
        directory.write("consoles", "ttyS0                -W- (EC p a)    4:64\n");
        directory.write("cmdline", "quiet");
    }

    void classEntry(const std::string& name, const char* type, const std::string& numbers) {
        fs::create_directories("class/" + name);
        directory.write("class/" + name + "/dev", numbers + "\n");
        // A null type leaves the file out, as for the USB devices, which is a different case from
        // a type of 0.
        if (type != nullptr) directory.write("class/" + name + "/type", std::string(type) + "\n");
    }

    platform::PortFactsSources sources() const {
        platform::PortFactsSources stand;
        stand.byIdDirectory = directory.path() + "/by-id";
        stand.ttyClassDirectory = directory.path() + "/class";
        stand.deviceDirectory = directory.path() + "/dev";
        stand.udevDataDirectory = directory.path() + "/udev";
        stand.consolesFile = directory.path() + "/consoles";
        stand.kernelCommandLine = directory.path() + "/cmdline";
        return stand;
    }

    support::TempDirectory directory;
};

TEST_F(DeviceSurveyTest, ListsEachSerialDeviceWithItsStableNameMakerAndModel) {
    const std::vector<platform::SerialDeviceEntry> devices =
        platform::surveySerialDevices(sources());
    const std::string dev = directory.path() + "/dev/";
    const std::string byId = directory.path() + "/by-id/";
    struct Expected {
        std::string name, byIdName, maker, model, console;
    };
    const std::vector<Expected> expected = {
        {"ttyS0", "", "", "", "/proc/consoles"},
        {"ttyS10", "", "", "", ""},
        {"ttyUSB0", byId + "usb-FTDI_FT232R_USB_UART_A1-if00-port0", "FTDI",
         "FT232R USB UART[1B][2J", ""},
        {"ttyACM0", "", "Arduino  www.arduino.cc", "Uno R3 (CDC ACM)", ""},
        {"ttyXR0", byId + "usb-Exar_XR21V1410-if00", "", "", ""},
    };
    // A wrong count has to end the test here, because the loop indexes devices by the size of
    // expected.
    ASSERT_EQ(devices.size(), expected.size());
    for (std::size_t at = 0; at < expected.size(); ++at) {
        const Expected& e = expected[at];
        const platform::SerialDeviceEntry& found = devices[at];
        EXPECT_EQ(found.name, e.name);
        EXPECT_EQ(found.device, dev + e.name);
        EXPECT_EQ(found.byIdNames, e.byIdName.empty() ? std::vector<std::string>{}
                                                      : std::vector<std::string>{e.byIdName})
            << e.name;
        EXPECT_EQ(found.maker, e.maker) << e.name;
        EXPECT_EQ(found.model, e.model) << e.name;
        EXPECT_EQ(found.kernelConsole, e.console) << e.name;
    }
}

TEST_F(DeviceSurveyTest, FindsNothingOnAMachineWithoutSerialDevices) {
    platform::PortFactsSources empty = sources();
    // The class and the by-id names can each bring in a device, so both must lead nowhere; the
    // nodes still in dev must not be enough.
    empty.ttyClassDirectory = directory.path() + "/none";
    empty.byIdDirectory = directory.path() + "/none";
    EXPECT_TRUE(platform::surveySerialDevices(empty).empty());
}

}  // namespace
