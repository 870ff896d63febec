// The serial channel against the simulated controller: the open string, the bytes on the
// wire, the receive queue with its overflow and faults, the data-arrived event, and the
// failures that reach the error handler.
#include "serial/channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/events.h"
#include "core/receive_event.h"
#include "core/system.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "serial/open_string.h"
#include "settings/settings_file.h"
#include "tests/support/fake_platform.h"
#include "tests/support/work_page.h"

namespace {

// Bytes travel two ways through one `System`: sends go straight to the fake controller's `wire`,
// while replies wait in the controller until `takeInReceived` moves them to the channel's queue
// and `takeArrived` empties that queue. A port has to be open for either way to work, so nearly
// every test opens one first. Failures of opening and sending show as a message that waits for a
// key, so the answer must be scripted before the failing call. Receive failures are instead handed
// back as a number by `takeArrived`, with no message and no wait.
inline constexpr char OpenString[] = "COM2:1200,N,8,1,CS30000,DS30000";

// Settings are compared only for strings that parse; for a refused string the return value is the
// whole result.
TEST(OpenStringTest, ParsesThePortTheRateAndTheTimeOuts) {
    struct Case {
        // The numbers default to 0 so that a refused string needs only its text and `false`.
        std::string text;
        bool parses;
        int port = 0, baud = 0, ctsMs = 0, dsrMs = 0, openMs = 0;
    };
    // The open time-out is not in the string: it comes out as ten times DS, capped at 65535. DS500
    // gives 5000, DS0 gives 0 even with CS10, and DS30000 would give 300000 and so becomes 65535.
    // CS and DS may come in either order, in either case, and default to 30000 when both are left
    // out, but naming one twice is refused.
    const std::vector<Case> cases = {
        {"COM2:1200,N,8,1,CS30000,DS30000", true, 2, 1200, 30000, 30000, 65535},
        {"COM1:300,N,8,1,CS30000,DS30000", true, 1, 300, 30000, 30000, 65535},
        {"COM1:9600,N,8,1,DS500,CS0", true, 1, 9600, 0, 500, 5000},
        {"com2:4800,n,8,1,cs10,ds0", true, 2, 4800, 10, 0, 0},
        {"COM2:600,N,8,1", true, 2, 600, 30000, 30000, 65535},
        {"COM1:2400,N,8,1,CS65535,DS65535", true, 1, 2400, 65535, 65535, 65535},
        {"", false},
        {"COM3:1200,N,8,1,CS30000,DS30000", false},
        {"COM2 1200,N,8,1,CS30000,DS30000", false},
        {"COM2:,N,8,1,CS30000,DS30000", false},
        {"COM2:110,N,8,1,CS30000,DS30000", false},
        {"COM2:19200,N,8,1,CS30000,DS30000", false},
        {"COM2:1200 ,N,8,1,CS30000,DS30000", false},
        {"COM2:1200", false},
        {"COM2:1200,E,8,1,CS30000,DS30000", false},
        {"COM2:1200,N,7,1,CS30000,DS30000", false},
        {"COM2:1200,N,8,2,CS30000,DS30000", false},
        {"COM2:1200,N,8,1,CS30000,DS30000,", false},
        {"COM2:1200,N,8,1,CS65536,DS30000", false},
        {"COM2:1200,N,8,1,CS,DS30000", false},
        {"COM2:1200,N,8,1,CS30000,CS30000", false},
        {"COM2:1200,N,8,1,CS30000,RS", false},
        {"COM2:1200,N,8,1,CS-1,DS30000", false},
        // More than five digits: numbers that would wrap to 0, 1200 and 65535 in an int.
        {"COM2:1200,N,8,1,CS4294967296,DS30000", false},
        {"COM2:4294968496,N,8,1,CS30000,DS30000", false},
        {"COM2:1200,N,8,1,CS30000,DS4295032831", false},
    };
    for (const Case& c : cases) {
        platform::SerialSettings settings;
        // ASSERT stops the table at the first wrong verdict, since the settings of a string
        // misjudged here would mean nothing below.
        ASSERT_EQ(serial::parseOpenString(c.text, settings), c.parses) << c.text;
        if (!c.parses) continue;
        EXPECT_EQ(settings.portNumber, c.port) << c.text;
        EXPECT_EQ(settings.baud, c.baud) << c.text;
        EXPECT_EQ(settings.ctsTimeoutMs, c.ctsMs) << c.text;
        EXPECT_EQ(settings.dsrTimeoutMs, c.dsrMs) << c.text;
        EXPECT_EQ(settings.openTimeoutMs, c.openMs) << c.text;
    }
}

// Each test starts with its own platform and system and with no port open. `shown` gathers the
// error messages in the order they were answered, so an empty `shown` at the end proves that no
// expected message was noted.
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::useDefaultsArmed(system);
        support::showWorkPage(system, screen::TerminalPage);
    }

    // The next error message is noted and answered with Enter.
    void expectError() {
        // The row is read before Enter is pressed, because the key answers the message. Both steps
        // are only queued here and run when the program waits for a key, so this must be called
        // before the call that fails.
        platform.then([this] { shown.push_back(support::trimmedRow(system.console, 1, 25)); })
            .press("\r");
    }

    // Builds the whole row as the handler shows it, so that comparisons are exact: "file not open"
    // becomes "file not open.. press any key to continue".
    static std::string message(const std::string& text) {
        return text + ".. press any key to continue";
    }

    // A pattern long enough that a lost or repeated piece shows.
    static std::string pattern(std::size_t length, std::size_t seed = 0) {
        std::string bytes;
        // As 7 and 26 share no factor, each run of 26 bytes holds every letter once, and `i / 26`
        // shifts each run by one letter. The text starts A, H, O, V, C, and byte 26 is B where
        // byte 0 was A. It repeats only after 676 bytes, so a shifted piece does not line up with
        // its neighbour.
        for (std::size_t i = 0; i < length; ++i)
            bytes.push_back(static_cast<char>('A' + (i * 7 + seed + i / 26) % 26));
        return bytes;
    }

    // Declared before `system`, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    support::FakePlatform platform;
    System system{platform};
    std::vector<std::string> shown;
};

TEST_F(ChannelTest, OpensThePortOfTheOpenString) {
    serial::openPort(system, "COM1:9600,N,8,1,CS100,DS200");
    ASSERT_EQ(platform.opens.size(), 1u);
    EXPECT_EQ(platform.opens[0].portNumber, 1);
    EXPECT_EQ(platform.opens[0].baud, 9600);
    EXPECT_EQ(platform.opens[0].ctsTimeoutMs, 100);
    EXPECT_EQ(platform.opens[0].dsrTimeoutMs, 200);
    // Ten times the DS value of 200.
    EXPECT_EQ(platform.opens[0].openTimeoutMs, 2000);
    EXPECT_EQ(system.channel.portNumber, 1);
    EXPECT_TRUE(platform.controller.open);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ChannelTest, OpenFailuresReachTheErrorHandlerAndLeaveThePortClosed) {
    struct Case {
        std::string openString;
        platform::SerialFault platformFault;
        std::string message;
    };
    using platform::SerialFault;
    // The first two strings are refused by the parser, so they need no platform fault. The others
    // parse, and there the fault set on the platform decides the message.
    const std::vector<Case> cases = {
        {"COM3:1200,N,8,1,CS30000,DS30000", SerialFault::None, "illegal filename"},
        {"COM2:1200", SerialFault::None, "illegal filename"},
        {OpenString, SerialFault::PortMissing, "ERROR NUMBER  68"},
        {OpenString, SerialFault::TimedOut, "serial port time-out"},
        {OpenString, SerialFault::PortHeld, "ERROR NUMBER  70"},
        {OpenString, SerialFault::OwnTerminal, "ERROR NUMBER  55"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the comparison below also proves that exactly one message was
        // shown.
        shown.clear();
        expectError();
        platform.openFault = c.platformFault;
        serial::openPort(system, c.openString);
        EXPECT_EQ(shown, std::vector<std::string>{message(c.message)}) << c.openString;
        EXPECT_FALSE(platform.controller.open) << c.openString;
        // Port number 0 stands for no open port.
        EXPECT_EQ(system.channel.portNumber, 0) << c.openString;
        EXPECT_TRUE(system.channel.received.empty()) << c.openString;
    }
    // Checked after the loop, so it covers every case: the platform lists an open only when it
    // succeeded.
    EXPECT_TRUE(platform.opens.empty());
}

TEST_F(ChannelTest, SendsTheBytesUnchangedAndEachLineWithOneCr) {
    serial::openPort(system, OpenString);
    serial::sendText(system, "\r");
    serial::sendLine(system, "\r");
    serial::sendLine(system, "MOVE 10");
    // The length is given because the text starts with a zero byte, which would otherwise end the
    // string at once.
    serial::sendText(system, std::string("\0\n\xFF", 3));
    serial::sendLine(system, "");
    // The three leading CRs are one from `sendText` and two from `sendLine`, which adds its own CR
    // even to a text that is already one. The empty line at the end sends a CR alone. That makes 3
    // + 8 + 3 + 1 = 15 bytes, a length that must be given because of the zero byte inside.
    EXPECT_EQ(platform.controller.wire, std::string("\r\r\rMOVE 10\r\0\n\xFF\r", 15));
    EXPECT_TRUE(shown.empty());
}

TEST_F(ChannelTest, SendFailuresAreReportedAndThePortStaysOpen) {
    expectError();
    serial::sendLine(system, "X");  // not open yet
    serial::openPort(system, OpenString);
    platform.controller.sendFault = platform::SerialFault::TimedOut;
    expectError();
    serial::sendLine(system, "MOVE 10");
    EXPECT_EQ(shown, (std::vector<std::string>{message("file not open"),
                                               message("serial port time-out")}));
    EXPECT_TRUE(platform.controller.open);
    // Neither the send before the open nor the one that timed out put a byte on the wire.
    EXPECT_EQ(platform.controller.wire, "");
}

// Asked to end while the line took no more of an instruction: the log and the last words
// say how much of it went out; one of which nothing went is no cut.
TEST_F(ChannelTest, AnInstructionCutAtTheEndIsNamedWithTheBytesThatWentOut) {
    using platform::SerialFault;
    struct Case {
        SerialFault fault;
        // How many bytes the controller accepts before the fault. "MOVE 10" and its CR make 8, so
        // 7 means that only the CR is missing, and the CR shows as [D] in the notice.
        std::size_t out;
        std::string notice;  // in the log
        bool lastWords;      // also on stderr at the end: only when asked to end
    };
    const std::vector<Case> cases = {
        {SerialFault::Abandoned, 3,
         "an instruction was cut on the wire, 3 of its 8 bytes sent: MOVE 10[D]", true},
        {SerialFault::Abandoned, 7,
         "an instruction was cut on the wire, 7 of its 8 bytes sent: MOVE 10[D]", true},
        {SerialFault::Abandoned, 0, "", false},
        // A line that stopped taking bytes part way through the instruction.
        {SerialFault::TimedOut, 5,
         "an instruction was cut on the wire, 5 of its 8 bytes sent: MOVE 10[D]", false},
        {SerialFault::TimedOut, 0, "", false},
    };
    // Set before the port is opened, so that the log is in use for the whole test.
    platform.logging = true;
    serial::openPort(system, OpenString);
    for (const Case& c : cases) {
        // The port stays open across the cases, so the notice, log and wire of the case before
        // must go, or an old notice could pass for a new one.
        system.port.cutNotice.clear();
        platform.log.lines.clear();
        platform.controller.wire.clear();
        platform.controller.cutAfter = c.out;
        platform.controller.cutFault = c.fault;
        expectError();
        serial::sendLine(system, "MOVE 10");
        EXPECT_EQ(platform.controller.wire, std::string("MOVE 10\r").substr(0, c.out));
        EXPECT_EQ(system.port.cutNotice, c.lastWords ? c.notice : "") << c.out;
        // Whole lines are compared. With an empty notice this looks for a bare "* ", which must
        // not be there either.
        const bool logged = std::find(platform.log.lines.begin(), platform.log.lines.end(),
                                      "* " + c.notice) != platform.log.lines.end();
        EXPECT_EQ(logged, !c.notice.empty()) << c.out;
    }
}

TEST_F(ChannelTest, AHungUpLineOnSendRestarts) {
    serial::openPort(system, OpenString);
    platform.controller.sendFault = platform::SerialFault::DeviceGone;
    expectError();
    // The restart leaves by exception, but only after the message has been shown and answered, as
    // the next check confirms.
    EXPECT_THROW(serial::sendLine(system, "MOVE 10"), core::Restart);
    EXPECT_EQ(shown, std::vector<std::string>{message("device I/O error")});
}

// The bytes come out in the order they came, whether each take finds one arrival or
// several, and whatever the buffer handed in held.
TEST_F(ChannelTest, ReceivedBytesComeOutInOrderHoweverTheyAreTaken) {
    serial::openPort(system, OpenString);
    const std::string sent = pattern(5000);
    std::string taken;
    // Starts with text in it to prove that a take replaces what the string held and does not
    // append to it.
    std::string batch = "held before";
    std::size_t arrivals = 0;
    // Arrivals grow as 1, 4, 13, 40 and so on up to 3280, which makes 4916 bytes in eight
    // arrivals. The ninth length is 9841, and `substr` cuts it to the 84 bytes left.
    for (std::size_t at = 0, length = 1; at < sent.size(); at += length, length = length * 3 + 1) {
        platform.controller.say(sent.substr(at, length));
        serial::takeInReceived(system);
        // The third arrival of 13 bytes comes out together with the fourth of 40, as one batch of
        // 53.
        if (++arrivals % 3 == 0) continue;  // this one waits for the next take
        EXPECT_EQ(serial::takeArrived(system, batch), 0);
        taken += batch;
    }
    // The ninth arrival was also left waiting, so without this take the last 84 bytes would be
    // missing.
    EXPECT_EQ(serial::takeArrived(system, batch), 0);
    taken += batch;
    EXPECT_EQ(taken, sent);
    EXPECT_TRUE(shown.empty());
}

// What does not fit is dropped and noted as 69, once, however the flood comes in; the
// queue goes on with what comes next.
TEST_F(ChannelTest, AnOverflowIs69AndKeepsTheBytesThatCameFirst) {
    serial::openPort(system, OpenString);
    const std::string sent = pattern(serial::ReceiveQueueCapacity + 100);
    platform.controller.say(sent.substr(0, 1000));
    serial::takeInReceived(system);
    // The second arrival fits only in part: with 1000 bytes queued, its first capacity - 1000
    // bytes are kept and its last 100 are dropped. A queue that refused the whole arrival would
    // fail the comparison below.
    platform.controller.say(sent.substr(1000));
    serial::takeInReceived(system);
    std::string bytes;
    EXPECT_EQ(serial::takeArrived(system, bytes), 69);
    EXPECT_EQ(bytes, sent.substr(0, serial::ReceiveQueueCapacity)) << "the overflow is no byte";

    platform.controller.say("OK\r\n");
    serial::takeInReceived(system);
    EXPECT_EQ(serial::takeArrived(system, bytes), 0) << "the overflow is noted once";
    EXPECT_EQ(bytes, "OK\r\n");
    EXPECT_TRUE(shown.empty()) << "the taker reports it";
}

// The receive display's take: the bytes and the failure apart, nothing reported, no wait.
TEST_F(ChannelTest, TakeArrivedGivesTheBytesAndTheFailureApart) {
    using platform::SerialFault;
    const std::string flood = pattern(serial::ReceiveQueueCapacity + 10);
    struct Case {
        const char* label;
        std::string said;
        SerialFault fault;
        std::string bytes;
        int failure;
    };
    // A fault outranks an overflow: when both happened the number is 57, not 69, and the bytes
    // that fitted are still handed over.
    const std::vector<Case> cases = {
        {"bytes alone", "OK\r\n", SerialFault::None, "OK\r\n", 0},
        {"a line fault", "OK", SerialFault::LineCondition, "OK", 57},
        {"a hang-up", "BYE", SerialFault::DeviceGone, "BYE", 57},
        {"an overflow", flood, SerialFault::None, flood.substr(0, serial::ReceiveQueueCapacity),
         69},
        {"an overflow and a fault", flood, SerialFault::Overrun,
         flood.substr(0, serial::ReceiveQueueCapacity), 57},
        {"nothing", "", SerialFault::None, "", 0},
    };
    serial::openPort(system, OpenString);
    for (const Case& c : cases) {
        platform.controller.say(c.said);
        serial::takeInReceived(system);
        // Set after the bytes were taken in, so the fault comes with a second, empty arrival and
        // must not disturb what is already queued.
        platform.controller.faultOnNextReceive = c.fault;
        serial::takeInReceived(system);
        std::string bytes = "held before";
        EXPECT_EQ(serial::takeArrived(system, bytes), c.failure) << c.label;
        EXPECT_EQ(bytes, c.bytes) << c.label;
        // The first take clears both the bytes and the failure. The next case relies on this, as
        // all of them share one open port.
        EXPECT_EQ(serial::takeArrived(system, bytes), 0) << c.label << ": taken once";
        EXPECT_EQ(bytes, "") << c.label << ": taken once";
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(platform.waits, 0);
}

TEST_F(ChannelTest, ArrivalsMarkTheEventOfTheOpenPortUnlessItIsOff) {
    struct Case {
        const char* openString;
        int port;
        core::EventState state;
        bool pending;
    };
    const std::vector<Case> cases = {
        {"COM2:1200,N,8,1,CS30000,DS30000", 2, core::EventState::On, true},
        {"COM2:1200,N,8,1,CS30000,DS30000", 2, core::EventState::Stopped, true},
        {"COM2:1200,N,8,1,CS30000,DS30000", 2, core::EventState::Off, false},
        {"COM1:1200,N,8,1,CS30000,DS30000", 1, core::EventState::On, true},
    };
    for (const Case& c : cases) {
        // A new system for each case, because a pending mark left by one would hide a missing mark
        // in the next.
        support::FakePlatform host;
        System fresh{host};
        // Both ports get the same state, so the other port stays unmarked because nothing came for
        // it, not because its event was off.
        for (int port : {1, 2}) core::receiveEvent(fresh, port, c.state);
        serial::openPort(fresh, c.openString);
        serial::takeInReceived(fresh);
        // Taking in with nothing arrived must not raise the event.
        EXPECT_FALSE(fresh.events.receive[c.port - 1].pending) << "nothing came yet";
        host.controller.say("OK\r\n");
        serial::takeInReceived(fresh);
        EXPECT_EQ(fresh.events.receive[c.port - 1].pending, c.pending) << c.openString;
        // `2 - port` is the index of the other port: 0 for COM2, 1 for COM1. The port's own index
        // is `port - 1`.
        EXPECT_FALSE(fresh.events.receive[2 - c.port].pending) << "the other port";
    }
    serial::openPort(system, OpenString);
    core::receiveEvent(system, 2, core::EventState::On);
    // No bytes are said here, so only the fault can have set the mark.
    platform.controller.faultOnNextReceive = platform::SerialFault::LineCondition;
    serial::takeInReceived(system);
    EXPECT_TRUE(system.events.receive[1].pending) << "a fault alone raises the event";
}

TEST_F(ChannelTest, ClosingEndsTheOpenAndForgetsWhatWasQueued) {
    serial::closePort(system);  // nothing open: nothing happens
    EXPECT_TRUE(shown.empty());
    serial::openPort(system, OpenString);
    platform.controller.say("OK\r\n");
    serial::takeInReceived(system);
    // Closed with "OK" still queued and never taken, so the empty queue below is the work of the
    // close.
    serial::closePort(system);
    EXPECT_FALSE(platform.controller.open);
    EXPECT_TRUE(system.channel.received.empty());
    platform.controller.say("LATE\r\n");
    serial::takeInReceived(system);  // a closed port takes nothing in
    EXPECT_TRUE(system.channel.received.empty());

    serial::openPort(system, OpenString);
    serial::openPort(system, "COM1:300,N,8,1,CS30000,DS30000");  // reopening closes first
    // One open before the first close and two since; the last replaced COM2 by COM1 without a
    // close in between.
    EXPECT_EQ(platform.opens.size(), 3u);
    EXPECT_EQ(system.channel.portNumber, 1);
    EXPECT_TRUE(platform.controller.open);
}

// The event core knows the port only through the intake the open binds: every handling
// point takes the replies in and the waits watch the device while it is open, and neither
// is left holding a closed device.
TEST_F(ChannelTest, AnOpenPortIsTakenInAtEveryHandlingPointAndAClosedOneNotAtAll) {
    serial::openPort(system, OpenString);
    // The intake holds a plain pointer to the device that the channel owns, so it is good only
    // while the port is open.
    EXPECT_EQ(system.events.intake.device, system.channel.device.get());
    platform.controller.say("OK\r\n");
    // No direct call of `takeInReceived` here: the reply can reach the queue only through the
    // intake.
    core::handleEvents(system);
    EXPECT_EQ(system.channel.received, "OK\r\n");

    serial::closePort(system);
    // Both halves of the intake must be cleared: a device left behind would dangle, and a function
    // left behind would still be called with no port open.
    EXPECT_EQ(system.events.intake.device, nullptr);
    EXPECT_EQ(system.events.intake.takeIn, nullptr);
    core::handleEvents(system);  // nothing to take in
    EXPECT_TRUE(system.channel.received.empty());
}

}  // namespace
