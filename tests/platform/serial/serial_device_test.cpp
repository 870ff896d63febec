// The termios serial device against a real pseudo-terminal linked as COM2 in a fresh
// directory: bytes unchanged both ways, the port names, a port the machine lacks, the
// settings while open and after, a send the line does not take, and a hang-up. Also the
// pieces that a pseudo-terminal cannot exercise: the line-condition marks and the wait for
// CTS and DSR.
#include "platform/serial/serial_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/fault_codes.h"
#include "platform/process/signals.h"
#include "platform/serial/line_marks.h"
#include "platform/serial/modem_lines.h"
#include "tests/support/fake_platform.h"
#include "tests/support/serial_receive.h"

namespace {

using platform::TermiosSerialDevice;
using support::receiveAtLeast;

inline constexpr int GenerousMs = 5000;

// The master side of a pseudo-terminal, its slave linked as a port name in the current
// directory.
class PtyLink {
public:
    explicit PtyLink(const std::string& name = "COM2") {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) ADD_FAILURE();
        slavePath_ = ptsname(master_);
        if (symlink(slavePath_.c_str(), name.c_str()) != 0) ADD_FAILURE() << "symlink";
    }
    ~PtyLink() { hangUp(); }
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    const std::string& slavePath() const { return slavePath_; }

    void write(const std::string& bytes) const {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads from the master until `count` bytes came or nothing comes for a while.
    std::string read(std::size_t count) const { return readUntil(count, GenerousMs); }

    // What the master has already, without waiting.
    std::string readNow() const { return readUntil(std::numeric_limits<std::size_t>::max(), 0); }

    void hangUp() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

private:
    // Reads from the master until `count` bytes came or nothing came for `patienceMs`.
    std::string readUntil(std::size_t count, int patienceMs) const {
        std::string bytes;
        char buffer[256];
        while (bytes.size() < count) {
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, patienceMs) <= 0) break;
            ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }

    int master_ = -1;
    std::string slavePath_;
};

platform::SerialSettings port2() {
    platform::SerialSettings settings;
    settings.portNumber = 2;
    settings.baud = 9600;
    settings.openTimeoutMs = GenerousMs;
    return settings;
}

std::unique_ptr<TermiosSerialDevice> openPort2() {
    std::unique_ptr<TermiosSerialDevice> device;
    const platform::SerialStatus status = TermiosSerialDevice::open(port2(), device);
    EXPECT_EQ(core::errorCodeOf(status), 0) << "errno " << status.osError;
    return device;
}

termios settingsOf(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios settings{};
    EXPECT_EQ(tcgetattr(fd, &settings), 0);
    ::close(fd);
    return settings;
}

TEST(SerialDeviceTest, BytesPassUnchangedBothWays) {
    support::TempDirectory directory;
    PtyLink link;
    auto device = openPort2();
    ASSERT_NE(device, nullptr);
    const std::string bytes(
        "\x00\r\n\xFF\x7F\x1B"
        "A\r\r",
        9);

    ASSERT_EQ(core::errorCodeOf(device->send(bytes, 1000, 1000)), 0);
    EXPECT_EQ(link.read(bytes.size()), bytes) << "nothing mapped";
    EXPECT_EQ(link.readNow(), "") << "nothing added";

    link.write(bytes + std::string("\xFF\xFF", 2));
    std::string received;
    EXPECT_EQ(receiveAtLeast(*device, bytes.size() + 2, received, GenerousMs), 0);
    EXPECT_EQ(received, bytes + std::string("\xFF\xFF", 2)) << "0xFF kept intact";
}

TEST(SerialDeviceTest, IsRawEightBitsWhileOpenAndPutsItsSettingsBackAtClose) {
    support::TempDirectory directory;
    PtyLink link;
    const termios before = settingsOf(link.slavePath());
    {
        auto device = openPort2();
        ASSERT_NE(device, nullptr);
        termios open = settingsOf(link.slavePath());
        EXPECT_EQ(open.c_oflag & OPOST, 0u);
        EXPECT_EQ(open.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP), 0u);
        EXPECT_EQ(open.c_iflag & (PARMRK | INPCK), PARMRK | INPCK);
        EXPECT_EQ(open.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(open.c_cflag & (CSIZE | PARENB | CSTOPB | CLOCAL), CS8 | CLOCAL);
        EXPECT_EQ(cfgetospeed(&open), B9600);
    }
    const termios after = settingsOf(link.slavePath());
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST(SerialDeviceTest, WhatCameWhileThePortWasClosedIsNotReceived) {
    support::TempDirectory directory;
    PtyLink link;
    // Someone else holds the line open, as the controller simulator does.
    int holder = ::open(link.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    link.write("STALE\r\n");
    auto device = openPort2();
    ASSERT_NE(device, nullptr);
    link.write("OK\r\n");
    std::string received;
    EXPECT_EQ(receiveAtLeast(*device, 4, received, GenerousMs), 0);
    EXPECT_EQ(received, "OK\r\n");
    ::close(holder);
}

TEST(SerialDeviceTest, PortNamesAreTheOptionsPathThenALocalLinkThenTheBuiltInPort) {
    using platform::PortOrigin;
    support::TempDirectory directory;
    const platform::PortPaths none;
    const platform::PortPaths given{"/dev/serial/by-id/usb-Maker_A1-if00-port0", "adapter"};
    auto expectPort = [](int port, const platform::PortPaths& paths, const std::string& path,
                         PortOrigin origin) {
        const platform::PortPath found = platform::lookUpPort(port, paths);
        EXPECT_EQ(found.path, path) << "COM" << port;
        EXPECT_EQ(found.origin, origin) << "COM" << port;
    };
    expectPort(1, none, "/dev/ttyS0", PortOrigin::BuiltIn);
    expectPort(2, none, "/dev/ttyS1", PortOrigin::BuiltIn);
    expectPort(3, given, "", PortOrigin::BuiltIn);
    PtyLink link1("COM1");
    PtyLink link2("COM2");
    expectPort(1, none, "COM1", PortOrigin::LocalEntry);
    expectPort(2, none, "COM2", PortOrigin::LocalEntry);
    expectPort(1, given, given.com1Path, PortOrigin::Option);
    expectPort(2, given, "adapter", PortOrigin::Option);
    expectPort(2, {given.com1Path, ""}, "COM2", PortOrigin::LocalEntry);
}

TEST(SerialDeviceTest, APathGivenForThePortIsOpenedWhateverTheDirectoryHolds) {
    support::TempDirectory directory;
    PtyLink linked("COM2");
    PtyLink given("elsewhere");
    std::unique_ptr<TermiosSerialDevice> device;
    ASSERT_TRUE(TermiosSerialDevice::open(port2(), device, {"", given.slavePath()}).ok());
    ASSERT_EQ(device->send("\r\r", GenerousMs, GenerousMs).fault, platform::SerialFault::None);
    EXPECT_EQ(given.read(2), "\r\r");
    EXPECT_EQ(linked.readNow(), "");
    device.reset();

    const platform::SerialStatus missing =
        TermiosSerialDevice::open(port2(), device, {"", "no-such-adapter"});
    EXPECT_EQ(core::errorCodeOf(missing), 68) << "no falling back on the COM2 link";
    EXPECT_EQ(missing.osError, ENOENT);
    EXPECT_EQ(device, nullptr);
}

TEST(SerialDeviceTest, APortTheMachineLacksIs68WithItsReason) {
    struct Case {
        const char* label;
        void (*prepare)(const support::TempDirectory&);
        int portNumber;
        int osError;
    };
    const std::vector<Case> cases = {
        {"a dangling COM2 link",
         [](const support::TempDirectory&) { ASSERT_EQ(symlink("no-such-tty", "COM2"), 0); }, 2,
         ENOENT},
        {"a COM2 that is a plain file",
         [](const support::TempDirectory& d) { d.write("COM2", "not a tty"); }, 2, ENOTTY},
        {"port 3", [](const support::TempDirectory&) {}, 3, ENODEV},
    };
    for (const Case& c : cases) {
        support::TempDirectory directory;
        c.prepare(directory);
        platform::SerialSettings settings = port2();
        settings.portNumber = c.portNumber;
        std::unique_ptr<TermiosSerialDevice> device;
        const platform::SerialStatus status = TermiosSerialDevice::open(settings, device);
        EXPECT_EQ(core::errorCodeOf(status), 68) << c.label;
        EXPECT_EQ(status.osError, c.osError) << c.label;
        EXPECT_EQ(device, nullptr) << c.label;
    }
}

TEST(SerialDeviceTest, ASendTheLineDoesNotTakeTimesOutWith24) {
    support::TempDirectory directory;
    PtyLink link;  // whose master never reads
    auto device = openPort2();
    ASSERT_NE(device, nullptr);
    const platform::SerialStatus status = device->send(std::string(1 << 20, 'x'), 50, 50);
    EXPECT_EQ(core::errorCodeOf(status), 24);
    EXPECT_EQ(status.fault, platform::SerialFault::TimedOut);
    EXPECT_EQ(status.osError, ETIMEDOUT);
    EXPECT_GE(device->waitDescriptor(), 0) << "a time-out leaves the device usable";
}

TEST(SerialDeviceTest, AHangUpIs57ForGoodAndLeavesNothingToWaitOn) {
    support::TempDirectory directory;
    PtyLink link;
    auto device = openPort2();
    ASSERT_NE(device, nullptr);
    link.write("BYE\r\n");
    std::string received;
    ASSERT_EQ(receiveAtLeast(*device, 5, received, GenerousMs), 0);

    link.hangUp();
    received.clear();
    EXPECT_EQ(receiveAtLeast(*device, 100, received, GenerousMs), 57);
    EXPECT_EQ(device->waitDescriptor(), -1);
    EXPECT_EQ(device->receive(received).fault, platform::SerialFault::DeviceGone);
    EXPECT_EQ(core::errorCodeOf(device->send("X\r", 1000, 1000)), 57);
    device->drain(1000, 1000);  // gives up at once on a device that is gone
}

TEST(LineMarkDecoderTest, TakesTheMarksOutAndKeepsTheData) {
    struct Case {
        std::vector<std::string> reads;  // the marked stream, as the reads bring it
        std::string data;
        bool condition;
    };
    using namespace std::string_literals;
    const std::vector<Case> cases = {
        {{"OK\r\n"s}, "OK\r\n"s, false},
        {{"\xFF\xFF"s}, "\xFF"s, false},
        {{"A\xFF\xFF\xFF\xFF"
          "B"s},
         "A\xFF\xFF"
         "B"s,
         false},
        {{"\0\r\n"s}, "\0\r\n"s, false},
        {{"A\xFF\0\0B"s}, "AB"s, true},  // a break
        {{"A\xFF\0QB"s}, "AB"s, true},   // a framing error on Q
        {{"A\xFF"s,
          "\xFF"
          "B"s},
         "A\xFF"
         "B"s,
         false},  // a doubled 0xFF split by the reads
        {{"A\xFF"s, "\0"s,
          "\0"
          "B"s},
         "AB"s,
         true},  // a break mark split three ways
    };
    for (const Case& c : cases) {
        platform::LineMarkDecoder decoder;
        std::string data;
        bool condition = false;
        for (const std::string& read : c.reads) condition |= decoder.decode(read, data);
        EXPECT_EQ(data, c.data) << testing::PrintToString(c.reads);
        EXPECT_EQ(condition, c.condition) << testing::PrintToString(c.reads);
    }
}

TEST(ModemLinesTest, WaitsForCtsAndDsrEachWithinItsTimeOut) {
    using platform::LineWait;
    using platform::ModemLine;
    struct Case {
        const char* label;
        int assertedAfterReads;  // CTS and DSR come after this many reads; -1 never
        bool dsrOnly;            // only DSR stays deasserted
        int ctsTimeoutMs;
        int dsrTimeoutMs;
        LineWait result;
    };
    const std::vector<Case> cases = {
        {"both asserted", 0, false, 20, 20, LineWait::Asserted},
        {"asserted after a few reads", 3, false, GenerousMs, GenerousMs, LineWait::Asserted},
        {"CTS never comes", -1, false, 20, GenerousMs, LineWait::TimedOut},
        {"DSR never comes", -1, true, GenerousMs, 20, LineWait::TimedOut},
        {"an unwatched DSR", -1, true, GenerousMs, 0, LineWait::Asserted},
    };
    for (const Case& c : cases) {
        int reads = 0;
        auto read = [&](platform::ModemLines& lines) {
            bool on = c.assertedAfterReads >= 0 && reads++ >= c.assertedAfterReads;
            lines = platform::ModemLines::allAsserted();
            if (!on) lines.set(ModemLine::Dsr, false);
            if (!on && !c.dsrOnly) lines.set(ModemLine::Cts, false);
            return 0;
        };
        int osError = 0;
        EXPECT_EQ(platform::awaitCtsAndDsr(read, c.ctsTimeoutMs, c.dsrTimeoutMs, osError), c.result)
            << c.label;
        if (c.result == LineWait::TimedOut) {
            EXPECT_EQ(osError, ETIMEDOUT) << c.label;
        }
    }
    int osError = 0;
    auto failing = [](platform::ModemLines&) { return EIO; };
    EXPECT_EQ(platform::awaitCtsAndDsr(failing, 20, 20, osError), LineWait::Failed);
    EXPECT_EQ(osError, EIO);
}

TEST(ModemLinesTest, ATerminationRequestEndsTheWaitForALineEarly) {
    platform::SignalHandlers handlers;
    auto dsrOff = [](platform::ModemLines& lines) {
        lines = platform::ModemLines::allAsserted();
        lines.set(platform::ModemLine::Dsr, false);
        return 0;
    };
    std::raise(SIGTERM);
    int osError = 0;
    EXPECT_EQ(platform::awaitCtsAndDsr(dsrOff, GenerousMs, 30000, osError),
              platform::LineWait::TimedOut);
    EXPECT_EQ(osError, EINTR) << "given up at once, not after the DSR time-out";
    EXPECT_EQ(handlers.take().termination, SIGTERM);
}

// SIGTERM for this process from another one, `delay` from now; the sender is reaped by
// the destructor.
class TerminationRequestIn {
public:
    explicit TerminationRequestIn(std::chrono::milliseconds delay) {
        const pid_t parent = getpid();
        sender_ = fork();
        if (sender_ == 0) {
            poll(nullptr, 0, static_cast<int>(delay.count()));
            kill(parent, SIGTERM);
            _exit(0);
        }
    }
    ~TerminationRequestIn() {
        int status = 0;
        if (sender_ > 0) waitpid(sender_, &status, 0);
    }
    TerminationRequestIn(const TerminationRequestIn&) = delete;
    TerminationRequestIn& operator=(const TerminationRequestIn&) = delete;

private:
    pid_t sender_ = -1;
};

// Each wait would last 30 s; a termination request that comes during it ends it, and
// every later wait ends at once.
TEST(SerialDeviceTest, ATerminationRequestEndsEveryWaitOfASendAtOnce) {
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* label;
        std::function<void()> wait;  // expects what the wait gives back
    };
    support::TempDirectory directory;
    PtyLink link;  // whose master never reads
    auto device = openPort2();
    ASSERT_NE(device, nullptr);
    auto dsrOff = [](platform::ModemLines& lines) {
        lines = platform::ModemLines::allAsserted();
        lines.set(platform::ModemLine::Dsr, false);
        return 0;
    };
    bool firstSend = true;
    const std::vector<Case> cases = {
        {"the driver's queue full",
         [&] {
             const platform::SerialStatus status =
                 device->send(std::string(1 << 22, 'x'), 30000, 30000);
             EXPECT_EQ(core::errorCodeOf(status), 24);
             EXPECT_EQ(status.fault, platform::SerialFault::Abandoned);
             EXPECT_EQ(status.osError, EINTR);
             // Begun, it is cut only once the line has stopped taking it, and the status
             // says how much of it was handed to the line (a pseudo-terminal drops what its
             // reader has not taken); asked to end before, none of it goes.
             EXPECT_EQ(status.bytesOut > 0, firstSend) << status.bytesOut;
             EXPECT_LE(link.readNow().size(), status.bytesOut);
             firstSend = false;
         }},
        {"DSR deasserted",
         [&] {
             int osError = 0;
             EXPECT_EQ(platform::awaitCtsAndDsr(dsrOff, 30000, 30000, osError),
                       platform::LineWait::TimedOut);
             EXPECT_EQ(osError, EINTR);
         }},
    };
    for (const Case& c : cases) {
        platform::SignalHandlers handlers;
        const Clock::time_point start = Clock::now();
        {
            TerminationRequestIn request(std::chrono::milliseconds(100));
            c.wait();
        }
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << c.label;
        // Taken or not, the request ends the waits that follow (the way out's) at once.
        EXPECT_EQ(handlers.take().termination, SIGTERM) << c.label;
        const Clock::time_point again = Clock::now();
        c.wait();
        device->drain(30000, 30000);
        EXPECT_LT(Clock::now() - again, std::chrono::seconds(1)) << c.label;
    }
    EXPECT_GE(device->waitDescriptor(), 0) << "an abandoned send leaves the device usable";
}

// Asked to end before a send has begun, on a line that takes every byte: none of it goes,
// so that nothing is begun that would then have to be finished.
TEST(SerialDeviceTest, ASendAskedToEndBeforeItBeginsSendsNothing) {
    support::TempDirectory directory;
    PtyLink link;
    auto device = openPort2();
    ASSERT_NE(device, nullptr);
    platform::SignalHandlers handlers;
    kill(getpid(), SIGTERM);
    ASSERT_TRUE(platform::SignalHandlers::terminationRequested());
    const platform::SerialStatus status = device->send("MOVE 1\r", 30000, 30000);
    EXPECT_EQ(status.fault, platform::SerialFault::Abandoned);
    EXPECT_EQ(status.bytesOut, 0u);
    poll(nullptr, 0, 100);  // what was written would be at the far end by now
    EXPECT_EQ(link.readNow(), "") << "nothing went";
}

// A pseudo-terminal answers the modem requests with ENOTTY: it counts as every line
// asserted, and driving DTR and RTS on it is no failure, so that it works as a port. The
// device then opens though it waits for DSR, and sends though it waits for CTS and DSR:
// either wait would time out on a line counted deasserted.
TEST(ModemLinesTest, APseudoTerminalHasEveryLineAssertedAndServesAsAPort) {
    support::TempDirectory directory;
    PtyLink link;
    const int fd = ::open(link.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    platform::ModemLines lines;
    EXPECT_EQ(platform::readModemLines(fd, lines), 0);
    for (auto line : {platform::ModemLine::Dtr, platform::ModemLine::Rts, platform::ModemLine::Cts,
                      platform::ModemLine::Dsr, platform::ModemLine::Dcd})
        EXPECT_TRUE(lines.asserted(line));
    EXPECT_EQ(platform::driveDtrAndRts(fd, true), 0);
    EXPECT_EQ(platform::driveDtrAndRts(fd, false), 0);
    ::close(fd);

    auto device = openPort2();  // waits for DSR up to GenerousMs
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(core::errorCodeOf(device->send("X\r", 30000, 30000)), 0);
    EXPECT_EQ(link.read(2), "X\r");
}

}  // namespace
