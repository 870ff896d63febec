// The serial link in the session log: the lines of what is sent and what comes back, as
// tables; then whole sessions on the simulated controller: an instruction and its reply,
// the port opened and closed, the quiet rule, and each port failure's message with what the
// prompt line cannot hold of it.
#include "serial/line_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <variant>
#include <vector>

#include "app/core.h"
#include "core/errors.h"
#include "core/events.h"
#include "core/system.h"
#include "serial/channel.h"
#include "tests/support/fake_platform.h"
#include "tests/support/mode_session.h"

namespace {

using Lines = std::vector<std::string>;

// Checks how serial traffic becomes log lines, first on the bare splitting functions with a
// collecting callback, then in the running program with the fake platform's log. Sent bytes are
// split at once, while a reply is held in an OpenReplyLine until a line feed, a pause, the length
// limit or the closing of the port ends it. Keys, callbacks and controller replies are scripted in
// the order in which the program must meet them. For the message tests the platform also supplies
// facts about the port, from which the device and the reason are worded.
TEST(LineLog, SentBytesGiveALinePerInstructionEachCrEndingOne) {
    struct Case {
        std::string bytes;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"MOVE 10\r", {"MOVE 10"}},
        {"\r\r", {"", ""}},  // the wake-up
        {"\r", {""}},
        {"D=03/07/94\r", {"D=03/07/94"}},
        {"A\tB\nC\r", {"A[9]B[A]C"}},
        {std::string("\x00\x1b\x7f\xff\r", 5), {"[0][1B][7F][FF]"}},
        {"[1B]\r", {"[1B]"}},  // brackets sent are shown as they are
        {"ONE\rTWO\r", {"ONE", "TWO"}},
        {"NO END", {"NO END"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Lines lines;
        serial::sentLines(c.bytes, [&](std::string_view text) { lines.emplace_back(text); });
        EXPECT_EQ(lines, c.lines) << c.bytes;
    }
}

struct Quiet {};  // the line has gone quiet
using Step = std::variant<std::string, Quiet>;

TEST(LineLog, ReplyLinesEndAtTheirLineFeedOrWhenQuietAndNeverLoseAByte) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Lines lines;
        std::string held;  // what still waits for its line's end
    };
    const std::string limit(serial::ReplyLineLimit, 'X');
    const std::vector<Case> cases = {
        {"CR LF", {std::string("OK 10\r\n")}, {"OK 10"}, ""},
        {"LF alone", {std::string("OK\n")}, {"OK"}, ""},
        {"empty lines", {std::string("\r\n\n")}, {"", ""}, ""},
        {"a CR within", {std::string("AB\rCD\r\n")}, {"AB[D]CD"}, ""},
        {"CR CR LF", {std::string("AB\r\r\n")}, {"AB[D]"}, ""},
        {"other bytes", {std::string("\x1b\t\x80 [9]\n")}, {"[1B][9][80] [9]"}, ""},
        {"several in one batch", {std::string("A\r\nB\r\nC")}, {"A", "B"}, "C"},
        {"a line across batches",
         {std::string("PAR"), std::string("TIAL\r"), std::string("\n")},
         {"PARTIAL"},
         ""},
        {"quiet", {std::string("PROMPT>"), Quiet{}}, {"PROMPT>"}, ""},
        {"quiet, then the rest on a line of its own",
         {std::string("PART"), Quiet{}, std::string("IAL\r\n")},
         {"PART", "IAL"},
         ""},
        {"quiet between CR and LF",
         {std::string("OK\r"), Quiet{}, std::string("\n")},
         {"OK[D]", ""},
         ""},
        {"quiet with nothing held", {Quiet{}, std::string("A\n"), Quiet{}}, {"A"}, ""},
        {"the limit in one line", {limit + "\r\n"}, {limit}, ""},
        {"beyond the limit", {limit + "YZ\n"}, {limit, "YZ"}, ""},
        {"beyond the limit across batches",
         {limit, std::string("YZ"), std::string("\n")},
         {limit, "YZ"},
         ""},
        {"held no longer than the limit and a byte", {limit + limit + "YZ"}, {limit, limit}, "YZ"},
        {"the limit and a CR LF across batches", {limit + "\r", std::string("\n")}, {limit}, ""},
        {"the limit and a CR, quiet", {limit + "\r", Quiet{}}, {limit, "[D]"}, ""},
        {"two pieces of the limit and a CR LF across batches",
         {limit + limit + "\r", std::string("\n")},
         {limit, limit},
         ""},
    };
    for (const Case& c : cases) {
        serial::OpenReplyLine open;
        Lines lines;
        auto sink = [&](std::string_view text) { lines.emplace_back(text); };
        for (const Step& step : c.steps) {
            if (const auto* bytes = std::get_if<std::string>(&step)) {
                serial::takeReplyBytes(open, *bytes, sink);
            } else {
                serial::finishReplyLine(open, sink);
            }
        }
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(open.bytes, c.held) << c.name;
    }
}

// The quiet timer runs only while a reply line is open: a timer left running with nothing
// to write would wake an idle console at once, again and again.
TEST(LineLog, TheQuietTimerRunsWhileAndOnlyWhileAReplyLineIsOpen) {
    struct Handling {
        std::string bytes;  // taken from the device
        bool pauseFirst;
        bool runs;
    };
    const std::vector<Handling> steps = {
        {"PART", false, true},   {"IAL\r\n", false, false}, {"", false, false},
        {"A\r\nB", false, true}, {"", true, false},  // quiet long enough: "B" is written
        {"C", false, true},      {"\r\n", false, false},
    };
    support::ModeSession session;
    support::FakePlatform& platform = session.platform;
    platform.logging = true;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].pauseFirst) platform.log.pause();
        serial::logReceived(session.system, steps[i].bytes);
        EXPECT_EQ(platform.log.quietTimerRuns(), steps[i].runs) << "step " << i;
    }
    const Lines expected = {"< PARTIAL", "< A", "< B", "< C"};
    EXPECT_EQ(platform.log.lines, expected);
}

// A whole program on the simulated controller, which answers every instruction but the
// wake-up's empty ones with "OK" and the instruction.
class LineLogSession : public testing::Test {
protected:
    LineLogSession() {
        // Logging is switched on before the program runs, so the opening of the port is recorded
        // as well.
        platform.logging = true;
        platform.controller.reply = [](const std::string& instruction) {
            // The wake-up's empty instructions get no reply, so they show in the log as two "> "
            // lines without an answer.
            return instruction.empty() ? std::string() : "OK " + instruction + "\r\n";
        };
    }

    // True means that the program ended by itself; false means that the script ran out while the
    // program still wanted input.
    bool run() {
        try {
            app::runProgram(system);
            return true;
        } catch (const support::ScriptEnded&) {
            return false;
        }
    }

    bool logged(const std::string& line) const {
        const Lines& lines = platform.log.lines;
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // The directory is declared first, so it is destroyed last and outlives platform and system.
    support::TempDirectory directory;
    support::FakePlatform platform;
    System system{platform};
};

TEST_F(LineLogSession, RecordsTheInstructionsTheRepliesAndThePortAsTheyHappen) {
    platform.type("\r\r\r\r ").type("t");
    platform.type("move 10\r").then([&] {
        EXPECT_EQ(platform.log.lines.back(), "< OK MOVE 10") << "written when its LF came";
        // The controller speaks from inside the callback, so these bytes arrive after the reply to
        // MOVE 10 has been logged.
        platform.controller.say("PART");
    });
    platform.then([&] {
        // A pause has passed, but no handling point yet: the line is still held.
        EXPECT_FALSE(logged("< PART"));
        EXPECT_EQ(platform.log.quietMs, serial::ReplyQuietMs);
        // The pause has already run out when these bytes are handled, so the held PART is finished
        // first and the log gets "< PART" and "< IAL" instead of one joined line.
        platform.controller.say("IAL\r\n");
    });
    platform.then([&] {
        // Pieces one after the other, without a pause: one line.
        platform.controller.pieces = {"TO", "GETHER\r", "\n"};
    });
    platform.press("\x1b").press("\x1b").press("\x1b");
    ASSERT_TRUE(run());
    // Both start-up instructions are sent before either reply is logged, so the two replies follow
    // as a pair.
    const Lines expected = {
        "* COM2: opened COM2 -> /dev/pts/2, 1200 baud 8N1",
        "> ",
        "> ",
        "> D=03/07/94",
        "> T=14:05.09",
        "< OK D=03/07/94",
        "< OK T=14:05.09",
        "> MOVE 10",
        "< OK MOVE 10",
        "< PART",
        "< IAL",
        "< TOGETHER",
        "* COM2: closed",
    };
    EXPECT_EQ(platform.log.lines, expected);
}

TEST_F(LineLogSession, AReplyLineOpenWhenThePortClosesIsWrittenFirst) {
    platform.type("\r\r\r\r ").then([&] { platform.controller.say("NO LINE END"); });
    platform.press("\x1b").press("\x1b");
    ASSERT_TRUE(run());
    const Lines& lines = platform.log.lines;
    // The next check indexes size() - 2, which would wrap round to a huge number on a shorter log.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "< NO LINE END");
    EXPECT_EQ(lines.back(), "* COM2: closed");
}

// The port fails to open: the message's line has the device and the reason, and so has
// each send that then goes nowhere.
TEST(LineLogMessages, APortFailureIsLoggedWithItsDeviceAndItsReason) {
    using platform::SerialFault;
    struct Case {
        SerialFault fault;
        int osError;
        platform::SerialPortFacts facts;
        std::string line;
    };
    const platform::SerialPortFacts link{"COM2", "/dev/ttyUSB0", std::nullopt, {}};
    platform::SerialPortFacts held = link;
    held.holder = platform::PortHolder{platform::PortHolder::Lock::LockFile, 4242, "picocom"};
    platform::SerialPortFacts oddHolder = link;
    oddHolder.holder =
        platform::PortHolder{platform::PortHolder::Lock::LockFile, 4242, "\x1b]0;X\x07"};
    platform::SerialPortFacts locked = link;
    locked.holder = platform::PortHolder{platform::PortHolder::Lock::DeviceLock, 77, ""};
    const std::vector<Case> cases = {
        {SerialFault::PortMissing,
         ENOENT,
         {"/dev/ttyS1", "", std::nullopt, {}},
         "! ERROR NUMBER  68 -- opening COM2: /dev/ttyS1: No such file or directory"},
        {SerialFault::PortMissing, ENOENT, link,
         "! ERROR NUMBER  68 -- opening COM2: COM2 -> /dev/ttyUSB0: No such file or directory"},
        // Paths and names from outside cannot make a line of their own or reach a terminal.
        {SerialFault::PortMissing,
         ENOENT,
         {"odd\n2020-01-01 00:00:00.000 * forged", "\x1b[2J", std::nullopt, {}},
         "! ERROR NUMBER  68 -- opening COM2: odd[A]2020-01-01 00:00:00.000 * forged -> "
         "[1B][2J: No such file or directory"},
        {SerialFault::PortHeld, EEXIST, oddHolder,
         "! ERROR NUMBER  70 -- opening COM2: COM2 -> /dev/ttyUSB0 is held by [1B]]0;X[7] "
         "(process 4242), by its lock file"},
        // The verdict names what the device is, where the errno would mislead.
        {SerialFault::PortMissing,
         ENODEV,
         {"/dev/tty5", "", std::nullopt, "it is a virtual console, not a serial line"},
         "! ERROR NUMBER  68 -- opening COM2: /dev/tty5: it is a virtual console, not a serial "
         "line"},
        {SerialFault::PortMissing, ENOTTY, link,
         "! ERROR NUMBER  68 -- opening COM2: COM2 -> /dev/ttyUSB0: Inappropriate ioctl for "
         "device"},
        {SerialFault::PortHeld, EEXIST, held,
         "! ERROR NUMBER  70 -- opening COM2: COM2 -> /dev/ttyUSB0 is held by picocom (process "
         "4242), by its lock file"},
        {SerialFault::PortHeld, EWOULDBLOCK, locked,
         "! ERROR NUMBER  70 -- opening COM2: COM2 -> /dev/ttyUSB0 is held by a program (process "
         "77), by a lock on the device"},
        {SerialFault::PortHeld, EBUSY, link,
         "! ERROR NUMBER  70 -- opening COM2: COM2 -> /dev/ttyUSB0 is held by another program, "
         "which has it open"},
        {SerialFault::OwnTerminal, EBUSY, link,
         "! ERROR NUMBER  55 -- opening COM2: COM2 -> /dev/ttyUSB0 is the terminal the console "
         "runs in"},
        {SerialFault::TimedOut, ETIMEDOUT, link,
         "! serial port time-out -- opening COM2: COM2 -> /dev/ttyUSB0: DSR stayed off for 65535 "
         "ms"},
    };
    for (const Case& c : cases) {
        support::TempDirectory directory;
        support::FakePlatform platform;
        platform.logging = true;
        platform.openFault = c.fault;
        platform.openError = c.osError;
        platform.portFacts[1] = c.facts;
        System system{platform};
        app::initialiseSystem(system);
        platform.press("\r").press("\r");
        serial::openPort(system, "COM2:1200,N,8,1,CS30000,DS30000");
        serial::sendLine(system, "D=03/07/94");
        const Lines expected = {c.line,
                                "! file not open -- not sent, no port is open: D=03/07/94[D]"};
        EXPECT_EQ(platform.log.lines, expected);
    }
}

TEST(LineLogMessages, FailuresOfAnOpenPortAreLoggedWithTheirDetail) {
    support::ModeSession session;
    support::FakePlatform& platform = session.platform;
    platform.logging = true;
    session.openChannel();
    // The link has gone with the device: the port is named as it was opened.
    platform.portFacts[1] = {"/dev/ttyS1", "", std::nullopt, {}};
    platform.controller.sendFault = platform::SerialFault::TimedOut;
    platform.press("\r");
    serial::sendText(session.system, "MOVE 10\r");
    platform.controller.sendFault = platform::SerialFault::None;

    platform.controller.say("AB");
    platform.controller.faultOnNextReceive = platform::SerialFault::LineCondition;
    platform.press("\r");
    EXPECT_THROW(core::handleEvents(session.system), core::Restart);
    const Lines expected = {
        "* COM2: closed",  // the open before the log was asked for
        "* COM2: opened COM2 -> /dev/pts/2, 1200 baud 8N1",
        "> MOVE 10",
        "! serial port time-out -- sending on COM2: COM2 -> /dev/pts/2: CTS or DSR stayed off, "
        "or the line took no byte, for 30000 ms",
        "! device I/O error -- receiving on COM2: COM2 -> /dev/pts/2: a framing or parity error "
        "or a break on the line",
        "< AB",  // quiet while the message waited
    };
    EXPECT_EQ(platform.log.lines, expected);
}

// The screen keeps at most 64 KiB that it could not show; the log keeps every byte.
TEST(LineLogMessages, TheLogHasTheRepliesThatTheQueueDropped) {
    support::ModeSession session;
    support::FakePlatform& platform = session.platform;
    platform.logging = true;
    std::string flood;
    for (int line = 0; line < 10000; ++line) flood += "LINE " + std::to_string(line) + "\r\n";
    // The 10000 lines come to 108890 bytes; this guards the premise that they overflow the queue.
    ASSERT_GT(flood.size(), serial::ReceiveQueueCapacity);
    platform.controller.say(flood);
    // One call both fills the queue up to its capacity and hands all the bytes to the log, so the
    // dropped replies are still recorded.
    serial::takeInReceived(session.system);
    EXPECT_EQ(session.system.channel.failure, 69);
    EXPECT_EQ(session.system.channel.failureDetail,
              "the replies beyond 64 KiB were not shown; this log has them");
    const Lines& lines = platform.log.lines;
    // The count is exact because the session opened its port before logging was switched on, so no
    // port line is among them.
    ASSERT_EQ(lines.size(), 10000u);
    EXPECT_EQ(lines.front(), "< LINE 0");
    EXPECT_EQ(lines.back(), "< LINE 9999");
}

// Without a log nothing is written and nothing is looked up, not even for a message.
TEST(LineLogMessages, WithoutALogNothingIsLookedUp) {
    for (bool logging : {false, true}) {
        support::TempDirectory directory;
        support::FakePlatform platform;
        platform.logging = logging;
        platform.openFault = platform::SerialFault::PortHeld;
        System system{platform};
        app::initialiseSystem(system);
        // The message waits for its Enter with or without a log.
        platform.press("\r");
        serial::openPort(system, "COM2:1200,N,8,1,CS30000,DS30000");
        // The facts about the port are fetched once for the log line; without a log the lookup is
        // skipped, and the message on the screen does without it.
        EXPECT_EQ(platform.portLookups, logging ? 1 : 0) << logging;
        EXPECT_EQ(platform.log.lines.size(), logging ? 1u : 0u) << logging;
    }
}

}  // namespace
