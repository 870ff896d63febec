// The controller simulator, run as a program in a fresh directory and reached through the
// COM2 link it makes, with the system's own serial device: the answers, the scripted
// replies, bursts and raw bytes, the log, the hang-ups, and the link's life.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/fault_codes.h"
#include "platform/serial/serial_device.h"
#include "tests/support/fake_platform.h"
#include "tests/support/serial_receive.h"
#include "tests/support/simulator_process.h"

namespace {

using platform::TermiosSerialDevice;
using Simulator = support::SimulatorProcess;
using support::receiveAtLeast;
using namespace std::chrono_literals;

// Upper bound in milliseconds for a wait, shared by the receives and the reopening loop. It is a
// limit and not a delay, so a slow machine does not fail the tests.
inline constexpr int GenerousMs = 10000;

// lstat looks at the link itself. With stat, a link left behind by an ended simulator would count
// as absent, because its terminal is gone, and the checks for removal would pass wrongly.
bool linkExists(const char* name) {
    struct stat entry {};
    return lstat(name, &entry) == 0 && S_ISLNK(entry.st_mode);
}

// A failed open is only recorded here, so the test goes on; callers must check the pointer before
// they use it.
std::unique_ptr<TermiosSerialDevice> openCom2() {
    platform::SerialSettings settings;
    settings.portNumber = 2;
    settings.baud = 9600;
    std::unique_ptr<TermiosSerialDevice> device;
    const platform::SerialStatus status = TermiosSerialDevice::open(settings, device);
    EXPECT_EQ(core::errorCodeOf(status), 0) << "errno " << status.osError;
    return device;
}

// `expected` counts line ends too: "OK\r\n" is 4. Too small a count could return before the whole
// answer has come.
std::string exchange(TermiosSerialDevice& device, const std::string& sent, std::size_t expected) {
    EXPECT_EQ(core::errorCodeOf(device.send(sent, 1000, 1000)), 0);
    std::string received;
    EXPECT_EQ(receiveAtLeast(device, expected, received, GenerousMs), 0);
    return received;
}

TEST(ControllerSimTest, AnswersEachInstructionShowsAndLogsWhatCame) {
    support::TempDirectory directory;
    Simulator simulator({"--log", "rx.log"});
    ASSERT_TRUE(simulator.awaitLink());
    auto device = openCom2();
    ASSERT_NE(device, nullptr);
    // Two bare CRs are two empty instructions, each answered with 4 bytes, hence 8.
    EXPECT_EQ(exchange(*device, "\r\r", 8), "OK\r\nOK\r\n");
    EXPECT_EQ(exchange(*device, "MOVE 10\r", 4), "OK\r\n");
    device.reset();  // the console closes and reopens the port: the line stays up
    device = openCom2();
    ASSERT_NE(device, nullptr);
    // The length is given because the NUL would otherwise end the string after one byte.
    EXPECT_EQ(exchange(*device, std::string("\x1B\0\xFF\r", 4), 4), "OK\r\n");

    simulator.signal(SIGTERM);
    EXPECT_EQ(simulator.awaitExit(), 0);
    EXPECT_FALSE(linkExists("COM2")) << "the link goes with the simulator";
    // The log holds received bytes only, unescaped and without the answers: 2 + 8 + 4 = 14. It is
    // read after the exit, when nothing more can be written.
    EXPECT_EQ(directory.read("rx.log"), std::string("\r\rMOVE 10\r\x1B\0\xFF\r", 14));
    std::string shown = directory.read("sim.out");
    EXPECT_NE(shown.find("<< MOVE 10<0D>\n>> OK<0D><0A>\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("<< <1B><00><FF><0D>\n"), std::string::npos) << shown;
}

TEST(ControllerSimTest, GivesScriptedRepliesBurstsAndRawBytes) {
    support::TempDirectory directory;
    // The doubled backslash is for C++ alone: the simulator gets a backslash and a t, and turns
    // them into a tab. The number after @ is the instruction whose answer the bytes follow.
    Simulator simulator({"--quiet", "--reply", "READY", "--reply", "A\\tB", "--burst", "5000@2",
                         "--raw", "1b00ff0d0a@3"});
    ASSERT_TRUE(simulator.awaitLink());
    auto device = openCom2();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(exchange(*device, "\r", 7), "READY\r\n");

    std::string burst = exchange(*device, "X\r", 5 + 5000);
    // This must stop the test on a short read, since substr throws when its start lies past the
    // end.
    ASSERT_EQ(burst.size(), 5u + 5000u);
    EXPECT_EQ(burst.substr(0, 5), "A\tB\r\n") << "the last reply repeats";
    EXPECT_EQ(burst.substr(5, 12), "DATA 000001 ");
    // The search starts at 5 to skip the reply, whose tab is not in the permitted set.
    EXPECT_EQ(burst.find_first_not_of(
                  "DATA 0123456789BCEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz\r\n", 5),
              std::string::npos);

    // The third instruction has no reply of its own, so it gets the second again, 5 bytes, then
    // the 5 raw ones.
    EXPECT_EQ(exchange(*device, "Y\r", 10), std::string("A\tB\r\n\x1B\0\xFF\r\n", 10));
    EXPECT_EQ(directory.read("sim.out"), "") << "quiet";
}

TEST(ControllerSimTest, HangsUpAfterTheCountedInstructionOnceItsAnswerIsRead) {
    support::TempDirectory directory;
    // Empty instructions count as well, so the bare CR below is the first and LAST the second.
    Simulator simulator({"--quiet", "--hangup-after", "2"});
    ASSERT_TRUE(simulator.awaitLink());
    auto device = openCom2();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(exchange(*device, "\r", 4), "OK\r\n");
    ASSERT_EQ(core::errorCodeOf(device->send("LAST\r", 1000, 1000)), 0);
    std::string received;
    // Only 4 bytes come, so asking for 1000 keeps the receive going until the line is lost.
    EXPECT_EQ(receiveAtLeast(*device, 1000, received, GenerousMs), 57);
    EXPECT_EQ(received, "OK\r\n") << "the answer is read before the line goes";
    EXPECT_EQ(device->waitDescriptor(), -1);
    EXPECT_EQ(device->receive(received).fault, platform::SerialFault::DeviceGone);
    // No signal is sent: without --reconnect, the hang-up itself ends the program, with status 0.
    EXPECT_EQ(simulator.awaitExit(), 0);
    EXPECT_FALSE(linkExists("COM2"));
}

TEST(ControllerSimTest, ReconnectsAfterAHangUpOnSignal) {
    support::TempDirectory directory;
    Simulator simulator({"--quiet", "--reconnect", "--port", "COM1"});
    ASSERT_TRUE(simulator.awaitLink("COM1"));
    platform::SerialSettings settings;
    settings.portNumber = 1;
    std::unique_ptr<TermiosSerialDevice> device;
    const platform::SerialStatus status = TermiosSerialDevice::open(settings, device);
    ASSERT_EQ(core::errorCodeOf(status), 0) << status.osError;
    EXPECT_EQ(exchange(*device, "\r", 4), "OK\r\n");

    // Here the signal causes the hang-up, not a counted instruction, and --reconnect keeps the
    // simulator running afterwards.
    simulator.signal(SIGUSR1);
    std::string received;
    EXPECT_EQ(receiveAtLeast(*device, 1000, received, GenerousMs), 57);
    EXPECT_EQ(device->waitDescriptor(), -1);

    // The old device belongs to the lost line; only a new open can follow the link to the fresh
    // one.
    device.reset();
    std::string reopened;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(GenerousMs);
    // The fresh line replaces the link a moment after the hang-up.
    while (reopened.empty() && std::chrono::steady_clock::now() < deadline) {
        if (TermiosSerialDevice::open(settings, device).ok()) {
            reopened = exchange(*device, "\r", 4);
            if (reopened.empty()) device.reset();
        } else {
            // Opening can fail while the link is being replaced, so pause briefly instead of
            // spinning.
            std::this_thread::sleep_for(10ms);
        }
    }
    EXPECT_EQ(reopened, "OK\r\n");
}

TEST(ControllerSimTest, ReplacesAStaleLinkButNoOtherFile) {
    {
        support::TempDirectory directory;
        // The target does not exist, so this is a dangling link, which the simulator may replace.
        ASSERT_EQ(symlink("no-such-tty", "COM2"), 0);
        Simulator simulator({"--quiet"});
        ASSERT_TRUE(simulator.awaitLink());
        auto device = openCom2();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(exchange(*device, "\r", 4), "OK\r\n");
    }
    support::TempDirectory directory;
    directory.write("COM2", "a file of the operator's");
    Simulator simulator({"--quiet"});
    EXPECT_FALSE(simulator.awaitLink());
    // The line's constructor throws on the ordinary file; main prints the message to stderr and
    // returns 1.
    EXPECT_EQ(simulator.awaitExit(), 1);
    EXPECT_EQ(directory.read("COM2"), "a file of the operator's");
    EXPECT_NE(directory.read("sim.err").find("not a symbolic link"), std::string::npos);
}

TEST(ControllerSimTest, ExplainsItsOptionsAndRefusesUnknownOnes) {
    support::TempDirectory directory;
    {
        Simulator help({"--help"});
        EXPECT_EQ(help.awaitExit(), 0);
    }
    // Keep the help text now, because the next run writes its output to the same file.
    std::string text = directory.read("sim.out");
    for (const char* option : {"--port", "--reply", "--echo", "--silent", "--burst", "--raw",
                               "--hangup-after", "--reconnect", "--log", "--quiet", "--version"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
    {
        Simulator version({"--version"});
        EXPECT_EQ(version.awaitExit(), 0);
    }
    EXPECT_EQ(directory.read("sim.out"), "korvex-sim " KORVEX_VERSION "\n");
    // A wrong command line gives 2, unlike the 1 of a failure at run time, and is refused before
    // any line is made, so no link appears.
    Simulator wrong({"--frobnicate"});
    EXPECT_EQ(wrong.awaitExit(), 2);
    EXPECT_FALSE(linkExists("COM2"));
}

}  // namespace
