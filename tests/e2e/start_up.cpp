#include "tests/e2e/start_up.h"

#include <gtest/gtest.h>

namespace e2e {

bool rowStartsWith(const TerminalSession& session, int row, std::string_view text) {
    return session.row(row).rfind(text, 0) == 0;
}

void confirmThePortDialog(TerminalSession& session) {
    ASSERT_TRUE(session.waitForText(PortQuestion)) << session.screenText();
    session.type("\r");
    ASSERT_TRUE(session.waitForText(" ENTER BAUD RATE    (or just <Enter> for 1200)"));
    session.type("\r");
    ASSERT_TRUE(session.waitForText(" <Enter> TO CONFIRM or ANYTHING ELSE TO REVIEW"));
    session.type("\r");
    ASSERT_TRUE(session.waitForText(" POWER-UP PX2950(S), PRESS RETURN"));
    session.type("\r");
}

void passStartUp(TerminalSession& session) {
    ASSERT_NO_FATAL_FAILURE(confirmThePortDialog(session));
    ASSERT_TRUE(session.waitForText(" press any key to continue .."));
    session.type("x");
    ASSERT_TRUE(session.waitUntil([&] { return rowStartsWith(session, 1, "    Terminal"); }))
        << session.screenText();
}

void expectModesGivenBack(const TerminalSession& session) {
    termios modes = session.modes();
    EXPECT_TRUE(modes.c_lflag & ICANON) << "line editing left off";
    EXPECT_TRUE(modes.c_lflag & ECHO) << "echo left off";
    EXPECT_TRUE(modes.c_lflag & ISIG) << "Ctrl-C left as a plain key";
    EXPECT_TRUE(modes.c_iflag & ICRNL) << "Enter no longer ends a line";
}

void expectTerminalGivenBack(const TerminalSession& session) {
    expectModesGivenBack(session);
    EXPECT_FALSE(session.altScreen) << "still on the alternate screen";
    EXPECT_TRUE(session.cursorVisible) << "cursor left hidden";
    VTermValue value{};
    for (VTermAttr attribute : {VTERM_ATTR_BOLD, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE}) {
        vterm_state_get_penattr(session.state(), attribute, &value);
        EXPECT_FALSE(value.boolean) << "attribute " << attribute << " left on";
    }
    vterm_state_get_penattr(session.state(), VTERM_ATTR_FOREGROUND, &value);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&value.color)) << "foreground colour left set";
    vterm_state_get_penattr(session.state(), VTERM_ATTR_BACKGROUND, &value);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&value.color)) << "background colour left set";
}

}  // namespace e2e
