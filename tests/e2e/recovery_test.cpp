// The real program finding its way back: a failure that recurs on every redraw with F6
// pending and through a restart, and keys whose sequences the PC keyboard lacks.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/e2e/cpu_use.h"
#include "tests/e2e/start_up.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/fake_platform.h"

namespace {

using e2e::PortQuestion;
using e2e::PortQuestionRow;
using e2e::TerminalSession;
using e2e::ticksWhileWaiting;

constexpr int PromptRow = 25;

// The settings file as a hand edit may leave it: the defaults, the divider in `column`.
std::string settingsWithDividerAt(int column) {
    std::string file(158, '\0');
    const int colors[] = {4, 8, 15, 7, 1, 8, 7, 7, 0, 7, 1};  // records 1-11, 12 bytes each
    for (std::size_t record = 0; record < 11; ++record)
        file[12 * record] = static_cast<char>(colors[record]);
    file.replace(132, 7, std::string{'\x05', '\0'} + "COM2:");
    file.replace(144, 6, std::string{'\x04', '\0'} + "1200");
    file[156] = static_cast<char>(column & 0xFF);
    file[157] = static_cast<char>((column >> 8) & 0xFF);
    return file;
}

class KorvexRecovering : public testing::Test {
protected:
    support::TempDirectory directory;
};

// Every redraw of a divider off the screen fails. With F6 pending, and through the restart
// that Esc at the message asks for, each failure is one message that waits for its own
// key, asleep: the switch answers none of them, and the restart does not loop.
TEST_F(KorvexRecovering, AFailureOnEveryRedrawGivesOneMessagePerKeyAndWaitsIdle) {
    directory.write("KORVEX.DAT", settingsWithDividerAt(0));
    e2e::ControllerLine controller("COM2");  // one that answers nothing
    TerminalSession session(KORVEX_BINARY, 25, 80);
    ASSERT_NO_FATAL_FAILURE(passStartUp(session));
    constexpr std::string_view Failure = "illegal function call.. press any key to continue";
    const auto messageAfter = [&](int bells) {
        return session.waitUntil(
            [&] { return session.bells > bells && session.row(PromptRow) == Failure; });
    };
    const auto messageGone = [&] {
        return session.waitUntil([&] { return session.row(PromptRow).empty(); });
    };
    ASSERT_TRUE(messageAfter(0)) << "the menu's divider\n" << session.screenText();
    session.type("\r");
    ASSERT_TRUE(messageGone());
    session.type("t");
    ASSERT_TRUE(session.waitUntil([&] {
        return rowStartsWith(session, 1, "    <Alt>Repeat") && session.bells == 2;
    })) << "terminal mode's divider\n"
        << session.screenText();
    session.type("\r");
    ASSERT_TRUE(messageGone());

    const int bells = session.bells;
    session.type("\x1b[17~");  // F6
    ASSERT_TRUE(messageAfter(bells)) << "the menu's divider again\n" << session.screenText();
    EXPECT_LE(ticksWhileWaiting(session), 2);
    EXPECT_EQ(session.bells, bells + 1) << "one message, and it waits";

    session.type("\x1b");  // restarts: the port dialog draws the divider twice
    ASSERT_TRUE(messageAfter(bells + 1)) << session.screenText();
    EXPECT_LE(ticksWhileWaiting(session), 2);
    EXPECT_EQ(session.bells, bells + 2);
    session.type("\r");
    ASSERT_TRUE(messageAfter(bells + 2)) << session.screenText();
    session.type("\r");
    ASSERT_TRUE(session.waitUntil([&] {
        return rowStartsWith(session, PortQuestionRow, PortQuestion) &&
               session.row(PromptRow).empty();
    })) << session.screenText();
    EXPECT_LE(ticksWhileWaiting(session), 2);
    EXPECT_EQ(session.bells, bells + 3);
}

// In terminal mode Shift-Tab, keypad 5 and Alt-1 are typed into the instruction as the
// PC's keys; a sequence of a key the PC lacks is dropped whole. None of them leaves the
// mode or drops what was typed.
TEST_F(KorvexRecovering, EscapeSequencesAreOneKeyEachAndNeverLeaveTheMode) {
    e2e::ControllerLine controller("COM2");
    TerminalSession session(KORVEX_BINARY, 25, 80);
    ASSERT_NO_FATAL_FAILURE(passStartUp(session));
    session.type("t");
    ASSERT_TRUE(session.waitUntil([&] { return rowStartsWith(session, 1, "    <Alt>Repeat"); }))
        << session.screenText();
    const std::size_t before = controller.received().size();
    const std::string esc = "\x1b";
    // Shift-Tab, keypad 5, Alt-1; then an unknown function key and an unknown final byte.
    session.type("ab" + esc + "[Z" + esc + "[E" + esc + "1" + esc + "[99~" + esc + "[1;2y" + "c\r");
    const std::string sent =
        std::string("AB") + '\0' + '\x0f' + '\0' + '\x4c' + '\0' + '\x78' + "C\r";
    ASSERT_TRUE(
        session.waitUntil([&] { return controller.received().size() >= before + sent.size(); }));
    EXPECT_EQ(controller.received().substr(before), sent);
    EXPECT_TRUE(rowStartsWith(session, 1, "    <Alt>Repeat")) << "still in terminal mode";
}

}  // namespace

// What a terminal sends besides keys, and Alt with a control key, as xterm and rxvt send
// them: none of it leaves terminal mode, and only the PC's Alt keys reach the wire.
TEST_F(KorvexRecovering, TerminalRepliesAndAltWithControlKeysStayInTerminalMode) {
    e2e::ControllerLine controller("COM2");
    TerminalSession session(KORVEX_BINARY, 25, 80);
    ASSERT_NO_FATAL_FAILURE(passStartUp(session));
    session.type("t");
    ASSERT_TRUE(session.waitUntil([&] { return rowStartsWith(session, 1, "    <Alt>Repeat"); }))
        << session.screenText();
    const std::size_t before = controller.received().size();
    const std::string esc = "\x1b";
    // Device attributes, a colour report, focus in; Alt-Backspace (DEL and BS),
    // Alt-Enter, Alt-Tab, rxvt's Alt-Up; then "b", which on the menu would open the
    // baud dialog.
    session.type("a" + esc + "[?64;1;2;6;9;15;16;17;18;21;22;28c" + esc + "]11;rgb:ffff/ffff/dddd" +
                 esc + "\\" + esc + "[I");
    session.type(esc + "\x7f" + esc + "\b" + esc + "\r" + esc + "\t" + esc + esc + "[A" + "b\r");
    const std::string sent = std::string("A") + '\0' + '\x0e' + '\0' + '\x0e' + '\0' + '\x1c' +
                             '\0' + '\xa5' + '\0' + '\x98' + "B\r";
    ASSERT_TRUE(session.waitUntil([&] {
        return controller.received().size() >= before + sent.size();
    })) << session.screenText();
    EXPECT_EQ(controller.received().substr(before), sent);
    EXPECT_TRUE(rowStartsWith(session, 1, "    <Alt>Repeat")) << "still in terminal mode";
    EXPECT_EQ(session.screenText().find("28c"), std::string::npos) << session.screenText();

    // A lone Esc is still the way out.
    session.type(esc);
    EXPECT_TRUE(session.waitUntil([&] { return rowStartsWith(session, 1, "    Terminal"); }))
        << session.screenText();
}
