// The receive display: where each batch of replies goes in the pane right of the divider,
// how every byte is shown, and where the next batch will start.
#include "serial/receive_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/events.h"
#include "core/system.h"
#include "screen/divider.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "serial/channel.h"
#include "settings/settings_file.h"
#include "tests/support/fake_platform.h"
#include "tests/support/work_page.h"

namespace {

using screen::CursorPosition;

inline constexpr char OpenString[] = "COM2:1200,N,8,1,CS30000,DS30000";

// Text expected at a row and column of the page.
struct Placed {
    int row;
    int column;
    std::string text;
};

class ReceiveDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::useDefaultsArmed(system);
        showPage(screen::TerminalPage);
        serial::openPort(system, OpenString);
    }

    void showPage(int page) { support::showWorkPage(system, page); }

    // The controller sends the bytes; the display runs once.
    void receive(const std::string& bytes) {
        platform.controller.say(bytes);
        serial::takeInReceived(system);
        serial::displayReceived(system);
    }

    CursorPosition cursor() const {
        return {system.console.cursorRow(), system.console.cursorColumn()};
    }

    // Every work-area row of the shown page against the texts placed on blank rows.
    void expectWorkArea(const std::vector<Placed>& placed, const std::string& label) const {
        std::vector<std::string> rows(screen::Rows + 1, std::string(screen::Columns, ' '));
        for (const Placed& p : placed) rows[p.row].replace(p.column - 1, p.text.size(), p.text);
        for (int row = screen::workTop; row <= screen::workBottom; ++row) {
            std::string expected = rows[row];
            expected.erase(expected.find_last_not_of(' ') + 1);
            EXPECT_EQ(support::trimmedRow(system.console, system.console.shownPage(), row),
                      expected)
                << label << ", row " << row;
        }
    }

    support::FakePlatform platform;
    System system{platform};
};

void expectPosition(const CursorPosition& actual, const CursorPosition& expected,
                    const std::string& label) {
    EXPECT_EQ(actual.row, expected.row) << label;
    EXPECT_EQ(actual.column, expected.column) << label;
}

TEST_F(ReceiveDisplayTest, ShowsEachBatchAndStoresWhereTheNextStarts) {
    struct Case {
        std::string label;
        std::string bytes;
        CursorPosition stored;      // the page's receiveCursor before the batch
        CursorPosition operatorAt;  // the foreground cursor
        std::vector<Placed> shown;
        CursorPosition next;  // the page's receiveCursor after the batch
        int dividerColumn = 51;
    };
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // clang-format off
    const std::vector<Case> cases = {
        {"O K CR LF", "OK\r\n", {0, 0}, {5, 10}, {{5, 53, "OK"}}, {6, 53}},
        {"lone CR overwrites the row", "AB\rC", {0, 0}, {5, 10}, {{5, 53, "CB"}}, {5, 54}},
        {"lone LF keeps the column", "A\nB", {0, 0}, {5, 10},
         {{5, 53, "A"}, {6, 54, "B"}}, {6, 55}},
        {"TAB", "\t", {0, 0}, {5, 10}, {{5, 53, "[9]"}}, {5, 56}},
        {"ESC", "\x1b", {0, 0}, {5, 10}, {{5, 53, "[1B]"}}, {5, 57}},
        {"NUL", std::string(1, '\0'), {0, 0}, {5, 10}, {{5, 53, "[0]"}}, {5, 56}},
        {"127", "\x7f", {0, 0}, {5, 10}, {{5, 53, "[7F]"}}, {5, 57}},
        {"200", "\xc8", {0, 0}, {5, 10}, {{5, 53, "[C8]"}}, {5, 57}},
        {"255", "\xff", {0, 0}, {5, 10}, {{5, 53, "[FF]"}}, {5, 57}},
        {"the printable edges 32 and 126, and 31", " ~\x1f", {0, 0}, {5, 10},
         {{5, 54, "~[1F]"}}, {5, 59}},
        {"a reply longer than the pane", alphabet + "abcd", {0, 0}, {5, 10},
         {{5, 53, alphabet + "ab"}, {6, 53, "cd"}}, {6, 55}},
        {"a reply exactly as wide as the pane", alphabet + "ab", {0, 0}, {5, 10},
         {{5, 53, alphabet + "ab"}}, {6, 53}},
        {"a reply over three rows of the pane", alphabet + "ab" + alphabet + "abcdef", {0, 0},
         {5, 10}, {{5, 53, alphabet + "ab"}, {6, 53, alphabet + "ab"}, {7, 53, "cdef"}}, {7, 57}},
        {"a bracketed form that does not fit", "\xc8", {5, 79}, {5, 10},
         {{5, 79, "["}, {6, 1, "C8]"}}, {7, 53}},
        {"the operator below the stored row", "OK", {3, 60}, {9, 10}, {{9, 60, "OK"}}, {9, 62}},
        {"the stored row below the operator", "OK", {12, 60}, {5, 10},
         {{12, 60, "OK"}}, {12, 62}},
        {"a stored column left of the pane", "OK", {6, 20}, {5, 10}, {{6, 53, "OK"}}, {6, 55}},
        {"the operator on the title row starts at workTop", "OK", {0, 0}, {1, 10},
         {{2, 53, "OK"}}, {2, 55}},
        // A divider in column 79 leaves no pane: column 80 alone, one character a row.
        {"no pane right of the divider", "AB", {0, 0}, {5, 10},
         {{5, 80, "A"}, {6, 80, "B"}}, {7, 80}, 79},
        // A divider left of the screen: the pane is the whole row, and a reply that fills
        // it runs on into the next row.
        {"a pane of the whole row", alphabet + alphabet + alphabet + "ab" + "XYZ", {0, 0},
         {5, 10}, {{5, 1, alphabet + alphabet + alphabet + "ab"}, {6, 1, "XYZ"}}, {6, 4}, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        screen::clearScreen(system);
        if (c.operatorAt.row == 1) screen::setScrollRegion(system, 1, screen::workBottom);
        system.divider.column = static_cast<std::int16_t>(c.dividerColumn);
        system.receive.receiveCursor[screen::TerminalPage - 1] = c.stored;
        screen::moveCursor(system, c.operatorAt.row, c.operatorAt.column);

        receive(c.bytes);

        expectWorkArea(c.shown, c.label);
        expectPosition(system.receive.receiveCursor[screen::TerminalPage - 1], c.next, c.label);
        expectPosition(cursor(), c.operatorAt, c.label + ": the operator's cursor");
        EXPECT_TRUE(system.receive.receivedText.empty()) << c.label;
        EXPECT_TRUE(system.channel.received.empty()) << c.label;
        screen::setScrollRegion(system, screen::workTop, screen::workBottom);
    }
}

TEST_F(ReceiveDisplayTest, AtWorkBottomScrollsAndRepairsOnlyTheBottomDividerCell) {
    system.settings.colors[screen::VerticalBar] = 14;
    settings::applyColors(system);
    screen::workColors(system);
    screen::drawDivider(system);
    system.receive.receiveCursor[screen::TerminalPage - 1] = {24, 53};
    screen::moveCursor(system, 20, 10);

    receive("A\n\nB");  // two scrolls in one batch

    const screen::Console& console = system.console;
    EXPECT_EQ(console.cell(1, 22, 53).character, 'A');
    EXPECT_EQ(console.cell(1, 24, 54).character, 'B');
    expectPosition(system.receive.receiveCursor[0], {24, 55}, "after the scrolls");
    EXPECT_EQ(console.cell(1, 22, 51).character, screen::ShadeGlyph);  // scrolled up whole
    EXPECT_EQ(console.cell(1, 23, 51).character, ' ');  // scrolled in; waits for the next redraw
    EXPECT_EQ(console.cell(1, 24, 51).character, screen::ShadeGlyph);
    EXPECT_EQ(console.cell(1, 24, 51).foreground, 14);
    EXPECT_EQ(console.cell(1, 24, 51).background, 1);
    // The display sets no colours of its own and puts the operator's cursor back.
    EXPECT_EQ(console.foreground(), 7);
    EXPECT_EQ(console.background(), 1);
    expectPosition(cursor(), {20, 10}, "the operator's cursor");
}

TEST_F(ReceiveDisplayTest, EachPageContinuesWhereItsLastBatchEnded) {
    screen::moveCursor(system, 4, 10);
    receive("OK\r\n");

    showPage(screen::MenuPage);
    screen::moveCursor(system, 10, 1);
    receive("MENU\r\n");
    receive("AGAIN");
    EXPECT_EQ(support::rowText(system.console, 3, 10).substr(52, 4), "MENU");
    EXPECT_EQ(support::rowText(system.console, 3, 11).substr(52, 5), "AGAIN");

    showPage(screen::TerminalPage);
    screen::moveCursor(system, 2, 1);
    receive("GO");
    EXPECT_EQ(support::rowText(system.console, 1, 5).substr(52, 2), "GO");
    expectPosition(system.receive.receiveCursor[screen::TerminalPage - 1], {5, 55}, "terminal");
    expectPosition(system.receive.receiveCursor[screen::MenuPage - 1], {11, 58}, "menu");
    expectPosition(system.receive.receiveCursor[screen::FilePage - 1], {0, 0}, "file");
}

TEST_F(ReceiveDisplayTest, OperatorsPendingWrapSurvivesAReply) {
    // The operator has typed into column 80 of the bottom row; the next key scrolls.
    screen::moveCursor(system, screen::workBottom, 79);
    screen::writeText(system, "AB");
    receive("OK\r\n");
    screen::writeText(system, "C");
    // The reply's line end scrolled once, the operator's next key once more.
    EXPECT_EQ(support::rowText(system.console, 1, screen::workBottom - 2).substr(78, 2), "AB");
    EXPECT_EQ(support::rowText(system.console, 1, screen::workBottom - 2).substr(52, 2), "OK");
    EXPECT_EQ(support::rowText(system.console, 1, screen::workBottom - 1).substr(78, 2), "  ");
    EXPECT_EQ(support::trimmedRow(system.console, 1, screen::workBottom), "C");
    expectPosition(cursor(), {screen::workBottom, 2}, "typing goes on in the new row");
}

// During the set-up no page is active yet: the replies to the wake-up and the clock
// commands continue one below the other on the page shown, and the menu's first pass
// goes on below them.
TEST_F(ReceiveDisplayTest, BeforeTheMenuRepliesKeepTheirPlaceOnThePageShown) {
    system.currentPage = 0;
    screen::selectPage(system, screen::MenuPage);
    screen::moveCursor(system, 7, 3);
    receive("OK\r\n");
    receive("OK\r\n");
    EXPECT_EQ(support::rowText(system.console, screen::MenuPage, 7).substr(52, 2), "OK");
    EXPECT_EQ(support::rowText(system.console, screen::MenuPage, 8).substr(52, 2), "OK")
        << "not overwritten";
    expectPosition(system.receive.receiveCursor[screen::MenuPage - 1], {9, 53}, "the menu's place");
    expectPosition(system.receive.receiveCursor[screen::TerminalPage - 1], {0, 0}, "not shown");
}

TEST_F(ReceiveDisplayTest, RunsAsTheDataArrivedHandlerOfItsPort) {
    system.events.receive[1].handler = serial::displayReceived;
    core::setEventState(system.events.receive[1], core::EventState::On);
    screen::moveCursor(system, 3, 5);
    platform.controller.say("READY\r\n");
    core::handleEvents(system);
    EXPECT_EQ(support::rowText(system.console, 1, 3).substr(52, 5), "READY");
    expectPosition(cursor(), {3, 5}, "the operator's cursor");
}

TEST_F(ReceiveDisplayTest, AReceiveFaultRestartsAndLeavesNoTextBehind) {
    platform.press("\r");  // the key that answers the error message
    platform.controller.say("OK");
    platform.controller.faultOnNextReceive = platform::SerialFault::LineCondition;
    screen::moveCursor(system, 3, 5);
    serial::takeInReceived(system);
    EXPECT_THROW(serial::displayReceived(system), core::Restart);
    EXPECT_TRUE(system.receive.receivedText.empty());
}

TEST_F(ReceiveDisplayTest, AnOverflowIsReportedAndEverythingKeptIsStillShown) {
    std::string shownMessage;
    platform.then([&] { shownMessage = support::trimmedRow(system.console, 1, 25); }).press("\r");
    platform.controller.say(std::string(serial::ReceiveQueueCapacity + 100, 'A'));
    screen::moveCursor(system, 3, 5);
    serial::takeInReceived(system);

    serial::displayReceived(system);

    EXPECT_EQ(shownMessage, "ERROR NUMBER  69.. press any key to continue");
    EXPECT_TRUE(system.channel.received.empty());
    EXPECT_TRUE(system.receive.receivedText.empty());
    EXPECT_EQ(system.console.cell(1, 23, 53).character, 'A');
    expectPosition(cursor(), {3, 5}, "the operator's cursor");
}

}  // namespace
