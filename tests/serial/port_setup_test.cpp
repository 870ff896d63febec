// The port and baud-rate dialog, the wake-up and the clock commands: the screen rows, the
// answers, both ways of leaving with KeyQuit, the settings file, and the bytes on the wire.
#include "serial/port_setup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core.h"
#include "core/events.h"
#include "core/keys.h"
#include "core/system.h"
#include "screen/divider.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "serial/channel.h"
#include "serial/receive_display.h"
#include "tests/support/fake_platform.h"

namespace {

using support::trimmedRow;

// Runs the port dialog and the clock commands against a fake platform and checks what they leave
// behind. Each test builds a Bench, queues the keys in advance and then calls setUpPort, which
// takes them one after another. Callbacks queued with then() run while the code waits for its next
// key, so they see the screen as it stands between two answers. Afterwards the tests compare the
// opens, the bytes on the wire, the settings in memory, the settings file and the receive events.
std::string portQuestion(const std::string& portName) {
    return " ENTER COM PORT #   (or just <Enter> for " + portName + ")";
}

// Four blanks after the label, against three in the port question, make up for the shorter text,
// so both brackets open in column 21. Typed text follows the closing bracket directly, so tests
// append an answer without a blank.
std::string baudQuestion(const std::string& baudText) {
    return " ENTER BAUD RATE    (or just <Enter> for " + baudText + ")";
}

// The port name brings its own colon and the baud text follows it without a comma: "COM2:" and
// "1200" give "COM2:1200,N,8,1,CS30000,DS30000".
std::string openString(const std::string& portName, const std::string& baudText) {
    return portName + baudText + ",N,8,1,CS30000,DS30000";
}

// A fresh system at start-up, in a directory of its own, with the dialog's output starting
// at the top of the work area: the three empty lines fill rows 2-4, the port question is
// on row 5.
struct Bench {
    // The body runs once the three members at the end of the struct are built. row() reads
    // MenuPage by number, so that page has to be current, and the scroll region set, before the
    // dialog writes its first line.
    Bench() {
        app::initialiseSystem(system);
        system.currentPage = screen::MenuPage;
        screen::setScrollRegion(system, screen::workTop, screen::workBottom);
    }

    // Trailing blanks are dropped but leading ones kept, so expected rows begin with the blank in
    // column 1.
    std::string row(int number) const {
        return trimmedRow(system.console, screen::MenuPage, number);
    }

    // A text record (12 or 13) of the settings file.
    std::string fileText(int record) const {
        // Records are 12 bytes long: a two-byte length, low byte first, then the text. Record 12
        // starts at 11 * 12 = 132, so for "COM1:" bytes 132 and 133 hold 5 and 0 and the text
        // fills 134 to 138.
        std::string bytes = directory.read("KORVEX.DAT");
        std::size_t offset = static_cast<std::size_t>(record - 1) * 12;
        // at() throws if the file is too short for the record, and the cast keeps a byte above 127
        // from turning negative before it is widened.
        auto byte = [&](std::size_t at) -> std::size_t {
            return static_cast<unsigned char>(bytes.at(at));
        };
        return bytes.substr(offset + 2, byte(offset) | byte(offset + 1) << 8);
    }

    // Answers both questions, confirms with Enter and answers the power-up request.
    void confirm(const std::string& port, const std::string& baud, const std::string& powerUp) {
        // The whole script is queued first because setUpPort returns only when the dialog is over.
        // An empty port or baud leaves just the Enter, which keeps the value offered.
        platform.type(port + "\r").type(baud + "\r").press("\r").press(powerUp);
        serial::setUpPort(system);
    }

    // Members are built in this order and destroyed in reverse. system is given platform and so
    // must come after it, and the directory is there before both and outlasts them.
    support::TempDirectory directory;
    support::FakePlatform platform;
    System system{platform};
};

// Looks at the latest open alone; a test that cares about the number of opens counts them itself.
// The ASSERT guards back() against an empty list, but it ends only this helper, and the calling
// test carries on.
void expectOpenedAs(const Bench& bench, int portNumber, int baud, const std::string& label) {
    ASSERT_FALSE(bench.platform.opens.empty()) << label;
    EXPECT_EQ(bench.platform.opens.back().portNumber, portNumber) << label;
    EXPECT_EQ(bench.platform.opens.back().baud, baud) << label;
    EXPECT_TRUE(bench.platform.controller.open) << label;
}

TEST(PortSetUp, ScreenRowsFromTheQuestionsToTheClockCommands) {
    Bench bench;
    std::vector<std::string> atConfirmation;
    screen::ScreenCell hintCell;
    std::string hint;
    // Two bare Enters keep both values; the callback then runs while the confirmation request
    // waits for its key. It stores copies, so later output cannot alter what was seen.
    bench.platform.type("\r\r").then([&] {
        for (int row = 2; row <= 10; ++row) atConfirmation.push_back(bench.row(row));
        hint = bench.row(screen::PromptLineRow);
        hintCell = bench.system.console.cell(screen::MenuPage, screen::PromptLineRow, 2);
    });
    // The first Enter confirms the open string, the second answers the power-up request.
    bench.platform.type("\r\r");

    serial::setUpPort(bench.system);
    serial::sendDateCommand(bench.system);
    serial::sendTimeCommand(bench.system);

    const std::vector<std::string> expectedAtConfirmation = {
        "",
        "",
        "",
        portQuestion("COM2:"),
        baudQuestion("1200"),
        "",
        " " + openString("COM2:", "1200"),
        "",
        " <Enter> TO CONFIRM or ANYTHING ELSE TO REVIEW",
    };
    EXPECT_EQ(atConfirmation, expectedAtConfirmation);
    EXPECT_EQ(hint, " press <Esc> to quit");
    EXPECT_EQ(hintCell.foreground, 0);  // PromptLineText on PromptLineBackground
    EXPECT_EQ(hintCell.background, 7);

    const std::vector<std::string> expectedAfter = {
        "",
        " POWER-UP PX2950(S), PRESS RETURN",
        "",
        "",
        " BAUD RATE SET",
        "",
        " DATE SET",
        " TIME SET",
        "",
    };
    // Rows 11 to 19 follow the confirmation request in row 10. Each clock command adds one line,
    // the date in row 17 and the time in row 18, and row 19 must still be empty.
    std::vector<std::string> after;
    for (int row = 11; row <= 19; ++row) after.push_back(bench.row(row));
    EXPECT_EQ(after, expectedAfter);
    EXPECT_EQ(bench.row(screen::PromptLineRow), " press <Esc> to quit")
        << "it stays until another part writes the row";
    EXPECT_EQ(bench.system.console.scrollTop(), screen::workTop);
    EXPECT_EQ(bench.system.console.scrollBottom(), screen::workBottom);

    // All bytes sent, in order: the wake-up is two bare CRs, then each command closes with a
    // single one. Date and time come from the fake platform's clock.
    EXPECT_EQ(bench.platform.controller.wire, "\r\rD=03/07/94\rT=14:05.09\r");
    expectOpenedAs(bench, 2, 1200, "the settings loaded");
    EXPECT_EQ(bench.system.port.comNumber, 2);
    EXPECT_TRUE(bench.system.port.portOpened);
    // The receive events count from 0, so COM2 uses entry 1 and COM1 entry 0.
    EXPECT_EQ(bench.system.events.receive[1].handler, &serial::displayReceived);
    EXPECT_EQ(bench.system.events.receive[1].state, core::EventState::On);
}

// An answer that does not match brings no message and no repeated question: the value offered
// stays and the dialog moves on. "3", "com1" and " 1" are passed over as ports, "110" and "1200 "
// as baud rates.
TEST(PortSetUp, AnswersAreTakenOnlyWhenTheyMatchExactly) {
    struct Case {
        std::string startPort, startBaud;
        std::string portAnswer, baudAnswer;
        std::string port, baud;  // in force afterwards
        int portNumber, baudRate;
    };
    // Kept as a string of its own because a hex escape takes in every hex digit after it: "\x1b"
    // written directly before "300" in one literal would be read as one long escape.
    const std::string esc(1, '\x1b');
    const std::vector<Case> cases = {
        {"COM2:", "1200", "1", "", "COM1:", "1200", 1, 1200},
        {"COM1:", "1200", "2", "9600", "COM2:", "9600", 2, 9600},
        {"COM2:", "1200", "3", "300", "COM2:", "300", 2, 300},
        {"COM2:", "1200", "com1", "4800", "COM2:", "4800", 2, 4800},
        {"COM2:", "1200", " 1", "600", "COM2:", "600", 2, 600},
        {"COM1:", "2400", "", "110", "COM1:", "2400", 1, 2400},
        {"COM2:", "9600", "1", "1200 ", "COM1:", "9600", 1, 9600},
        {"COM2:", "1200", "", "", "COM2:", "1200", 2, 1200},
        // Esc erases what was typed for the question; the dialog goes on.
        {"COM2:", "9600", "1" + esc, "300" + esc, "COM2:", "9600", 2, 9600},
        {"COM1:", "1200", "1" + esc + "2", "300" + esc + "4800", "COM2:", "4800", 2, 4800},
    };
    for (const Case& c : cases) {
        const std::string label = "answers '" + c.portAnswer + "' and '" + c.baudAnswer + "'";
        Bench bench;
        bench.system.settings.portName = c.startPort;
        bench.system.settings.baudText = c.startBaud;
        std::string portRow, baudRow;
        bench.platform.type(c.portAnswer + "\r" + c.baudAnswer + "\r").then([&] {
            portRow = bench.row(5);
            baudRow = bench.row(6);
        });
        bench.platform.press("\r").press("\r");
        serial::setUpPort(bench.system);

        // What stays on the row: the text after the last Esc, trailing blanks unseen.
        auto shown = [](const std::string& answer) {
            // Without an Esc find_last_of gives npos, and npos + 1 wraps to 0, so the whole answer
            // is kept. For "300", Esc, "4800" the text starts after the Esc and leaves "4800".
            std::string text = answer.substr(answer.find_last_of('\x1b') + 1);
            // For "1200 " the last non-blank is at index 3, so erasing starts at 4. An empty text
            // gives npos + 1 = 0, which erases nothing and is valid.
            return text.erase(text.find_last_not_of(' ') + 1);
        };
        const std::string typedBaud = shown(c.baudAnswer);
        EXPECT_EQ(portRow, portQuestion(c.startPort) + shown(c.portAnswer)) << label;
        EXPECT_EQ(baudRow, baudQuestion(c.startBaud) + typedBaud) << label;
        EXPECT_EQ(bench.system.settings.portName, c.port) << label;
        EXPECT_EQ(bench.system.settings.baudText, c.baud) << label;
        EXPECT_EQ(bench.system.port.openString, openString(c.port, c.baud)) << label;
        expectOpenedAs(bench, c.portNumber, c.baudRate, label);
        EXPECT_EQ(bench.system.port.comNumber, c.portNumber) << label;
        // The records are written even when neither answer changed anything: COM1: and 2400, set
        // in memory only, reach the file after an empty port answer and a refused 110.
        EXPECT_EQ(bench.fileText(12), c.port) << label;
        EXPECT_EQ(bench.fileText(13), c.baud) << label;
        EXPECT_EQ(bench.platform.controller.wire, "\r\r") << label << ": the wake-up alone";
    }
}

// Accepted answers go into the settings at once, so each review starts from them: COM1: and 9600
// from the first round are offered in the second, and 300 from the third still holds in the
// fourth.
TEST(PortSetUp, AnyKeyButEnterAtTheConfirmationAsksAgainOfferingTheNewValues) {
    Bench bench;
    struct Seen {
        std::string question, openLine;
    };
    std::vector<Seen> seen;
    auto capture = [&] {
        // The port question is six rows above the cursor and the open string three; in the first
        // round that is 11 - 6 = 5 and 11 - 3 = 8. Counting back works wherever a later round
        // stands on the screen.
        int row = bench.system.console.cursorRow();  // just below the confirmation request
        seen.push_back({bench.row(row - 6), bench.row(row - 3)});
    };
    bench.platform.type("1\r9600\r").then(capture).press("\t");
    bench.platform.type("\r\r").then(capture).press(" ");
    bench.platform.type("\r300\r").then(capture).type("x");
    bench.platform.type("\r\r").then(capture).press("\r").type("z");  // any key powers up

    serial::setUpPort(bench.system);

    ASSERT_EQ(seen.size(), 4u);
    // The typed "1" is part of the row because the capture runs after the answers; rounds answered
    // with a bare Enter show the question alone.
    EXPECT_EQ(seen[0].question, portQuestion("COM2:") + "1");
    EXPECT_EQ(seen[0].openLine, " " + openString("COM1:", "9600"));
    EXPECT_EQ(seen[1].question, portQuestion("COM1:"));
    EXPECT_EQ(seen[1].openLine, " " + openString("COM1:", "9600"));
    EXPECT_EQ(seen[2].openLine, " " + openString("COM1:", "300"));
    EXPECT_EQ(seen[3].question, portQuestion("COM1:"));
    expectOpenedAs(bench, 1, 300, "after the review");
    EXPECT_EQ(bench.fileText(12), "COM1:");
    EXPECT_EQ(bench.fileText(13), "300");
    EXPECT_EQ(bench.platform.controller.wire, "\r\r");
}

// KeyQuit leaves three things in different states: the answers stay in memory, the file keeps its
// old records, and the port is opened again with the string in force before. The cases cross a
// first and a later dialog with a quit at either request.
TEST(PortSetUp, KeyQuitReopensThePortInForceAndKeepsTheFile) {
    struct Case {
        std::string label;
        bool confirmedBefore;
        bool quitAtPowerUp;
    };
    const std::vector<Case> cases = {
        {"first dialog, quit at the confirmation", false, false},
        {"first dialog, quit at the power-up request", false, true},
        {"after a set-up, quit at the confirmation", true, false},
        {"after a set-up, quit at the power-up request", true, true},
    };
    for (const Case& c : cases) {
        Bench bench;
        System& system = bench.system;
        // The earlier set-up keeps COM2: and 1200, so all four cases can expect the same old open
        // string.
        if (c.confirmedBefore) bench.confirm("", "", "\r");
        // Drops the earlier set-up's wake-up, which would otherwise look like one sent by the
        // dialog that is quit.
        bench.platform.controller.wire.clear();
        // An earlier set-up has already opened the port, so only the difference shows that
        // quitting opens it exactly once.
        const std::size_t opensBefore = bench.platform.opens.size();

        bench.platform.type("1\r9600\r");
        if (c.quitAtPowerUp) bench.platform.press("\r");
        bench.platform.press(core::KeyQuit);
        serial::setUpPort(system);

        EXPECT_EQ(bench.platform.opens.size(), opensBefore + 1) << c.label;
        expectOpenedAs(bench, 2, 1200, c.label + ": the old open string");
        EXPECT_EQ(system.port.openString, openString("COM2:", "1200")) << c.label;
        EXPECT_EQ(system.settings.portName, "COM1:") << c.label << ": kept in memory";
        EXPECT_EQ(system.settings.baudText, "9600") << c.label;
        EXPECT_EQ(bench.fileText(12), "COM2:") << c.label << ": not stored";
        EXPECT_EQ(bench.fileText(13), "1200") << c.label;
        EXPECT_EQ(bench.platform.controller.wire, "") << c.label << ": no wake-up";
        // portOpened records that a set-up was carried through, not that the port is open now:
        // after quitting a first dialog it is false although the controller is open.
        EXPECT_EQ(system.port.portOpened, c.confirmedBefore) << c.label;
        // Before any set-up the port in force still gets its number and the display.
        EXPECT_EQ(system.port.comNumber, 2) << c.label;
        EXPECT_EQ(system.events.receive[1].handler, &serial::displayReceived) << c.label;
        EXPECT_EQ(system.events.receive[1].state, core::EventState::On) << c.label;
        bool barWhole = true;
        for (int row = screen::workTop; row <= screen::workBottom; ++row)
            barWhole = barWhole && system.console.cell(screen::MenuPage, row, 51).character ==
                                       screen::ShadeGlyph;
        EXPECT_EQ(barWhole, c.confirmedBefore) << c.label << ": the bar only once opened";

        // The clock commands go out on the reopened port, and replies are shown.
        serial::sendDateCommand(system);
        EXPECT_EQ(bench.platform.controller.wire, "D=03/07/94\r") << c.label;
        // The reply waits in the fake controller until handleEvents runs the port's handler. It
        // appears two columns right of the bar, in column 53, which is index 52 of the row.
        bench.platform.controller.say("OK");
        core::handleEvents(system);
        int row = system.console.cursorRow();
        EXPECT_EQ(support::rowText(system.console, screen::MenuPage, row).substr(52, 2), "OK")
            << c.label;

        // The next dialog offers the values given; before any set-up it also opens them.
        std::string offered;
        // With no key queued before it, the callback runs while the port question waits for its
        // answer, so the cursor's row is the question's row.
        bench.platform.then([&] { offered = bench.row(system.console.cursorRow()); })
            .type("\r\r")
            .press(core::KeyQuit);
        serial::setUpPort(system);
        const std::string question = portQuestion("COM1:");
        // Only the 47 characters of the question are compared, because the same row can also hold
        // the bar in column 51 and replies to its right.
        EXPECT_EQ(offered.substr(0, question.size()), question) << c.label;
        // Once a set-up is confirmed, the values left in memory are offered but a quit does not
        // open them. Without one the open string is rebuilt from memory, and the event moves from
        // COM2's entry to COM1's, so the old entry must be Off.
        if (c.confirmedBefore) {
            expectOpenedAs(bench, 2, 1200, c.label + ": still the confirmed string");
            EXPECT_EQ(system.port.comNumber, 2) << c.label;
        } else {
            expectOpenedAs(bench, 1, 9600, c.label + ": rebuilt from memory");
            EXPECT_EQ(system.port.comNumber, 1) << c.label;
            EXPECT_EQ(system.events.receive[0].handler, &serial::displayReceived) << c.label;
            EXPECT_EQ(system.events.receive[0].state, core::EventState::On) << c.label;
            EXPECT_EQ(system.events.receive[1].state, core::EventState::Off) << c.label;
        }
    }
}

TEST(PortSetUp, ASecondSetUpRedrawsTheBarAndPutsTheNewStringInForce) {
    Bench bench;
    bench.confirm("", "", "\r");
    bench.confirm("1", "9600", "\r");
    expectOpenedAs(bench, 1, 9600, "the second set-up");
    EXPECT_EQ(bench.system.port.comNumber, 1);
    EXPECT_EQ(bench.system.events.receive[0].handler, &serial::displayReceived);
    // Each confirmed set-up sends its own pair of CRs, even when the port was already open.
    EXPECT_EQ(bench.platform.controller.wire, "\r\r\r\r") << "two wake-ups";
    for (int row = screen::workTop; row <= screen::workBottom; ++row)
        EXPECT_EQ(bench.system.console.cell(screen::MenuPage, row, 51).character,
                  screen::ShadeGlyph)
            << row;
}

TEST(PortSetUp, AFailedOpenIsReportedAndTheDialogGoesOn) {
    Bench bench;
    bench.platform.openFault = platform::SerialFault::TimedOut;  // DSR never comes
    std::vector<std::string> messages;
    auto note = [&] { messages.push_back(bench.row(screen::PromptLineRow)); };
    // Four Enters answer the questions, the confirmation and the power-up request. The port is
    // opened only after that, so the first note sees the time-out message and the second the one
    // from the wake-up.
    bench.platform.type("1\r\r").press("\r").press("\r");
    bench.platform.then(note).press("\r").then(note).press("\r");

    serial::setUpPort(bench.system);

    // The wake-up then finds the port closed.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "serial port time-out.. press any key to continue",
                            "file not open.. press any key to continue",
                        }));
    EXPECT_EQ(bench.row(15), " BAUD RATE SET");
    // The failed open does not undo the set-up: the flag, the port number, the open string and the
    // file all take the new values, and only the wire stays empty.
    EXPECT_TRUE(bench.system.port.portOpened);
    EXPECT_EQ(bench.system.port.comNumber, 1);
    EXPECT_EQ(bench.system.port.openString, openString("COM1:", "1200"));
    EXPECT_EQ(bench.fileText(12), "COM1:");
    EXPECT_EQ(bench.platform.controller.wire, "");
}

// From 50 hundredths the second goes up, and the carry can run through minutes and hours:
// 14:59:59.50 becomes 15:00.00, and 23:59:59.50 wraps to 00:00.00. Seconds follow a dot, not a
// colon.
TEST(ClockCommands, TimeIsRoundedToTheNearestSecondWithItsCarries) {
    struct Case {
        int hour, minute, second, hundredths;
        std::string text;
    };
    const std::vector<Case> cases = {
        {14, 5, 9, 0, "T=14:05.09"},    {14, 5, 9, 49, "T=14:05.09"},
        {14, 5, 9, 50, "T=14:05.10"},   {9, 3, 4, 99, "T=09:03.05"},
        {14, 5, 59, 50, "T=14:06.00"},  {14, 59, 59, 50, "T=15:00.00"},
        {23, 59, 59, 49, "T=23:59.59"}, {23, 59, 59, 50, "T=00:00.00"},
        {0, 0, 0, 0, "T=00:00.00"},
    };
    for (const Case& c : cases) {
        platform::LocalTime time{1994, 3, 7, c.hour, c.minute, c.second, c.hundredths};
        EXPECT_EQ(serial::timeCommandText(time), c.text)
            << c.hour << ":" << c.minute << ":" << c.second << "." << c.hundredths;
    }
}

// The year keeps its last two digits with a leading zero, so 2000 gives 00 and 2009 gives 09.
TEST(ClockCommands, DateHasTwoDigitsForMonthDayAndYear) {
    struct Case {
        int year, month, day;
        std::string text;
    };
    const std::vector<Case> cases = {
        {1994, 3, 7, "D=03/07/94"},
        {1999, 12, 31, "D=12/31/99"},
        {2000, 1, 1, "D=01/01/00"},
        {2009, 10, 5, "D=10/05/09"},
    };
    for (const Case& c : cases) {
        platform::LocalTime time{c.year, c.month, c.day, 12, 0, 0, 0};
        EXPECT_EQ(serial::dateCommandText(time), c.text) << c.text;
    }
}

TEST(ClockCommands, OnTheWireEachEndsWithOneCrAndIsConfirmedOnScreen) {
    Bench bench;
    bench.confirm("", "", "\r");
    bench.platform.controller.wire.clear();
    bench.platform.clock = platform::LocalTime{1999, 12, 31, 23, 59, 59, 50};
    // Taken before the commands run, since each one writes its line at the cursor and moves down a
    // row.
    const int row = bench.system.console.cursorRow();
    serial::sendDateCommand(bench.system);
    serial::sendTimeCommand(bench.system);
    // The date goes first, as read; the rounded time wraps to midnight on its own.
    EXPECT_EQ(bench.platform.controller.wire, "D=12/31/99\rT=00:00.00\r");
    EXPECT_EQ(bench.row(row), " DATE SET");
    EXPECT_EQ(bench.row(row + 1), " TIME SET");
}

}  // namespace
