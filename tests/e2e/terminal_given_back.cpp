/*
 * Checks what a program leaves behind from two sides: the flags of the line discipline, and the
 * screen, cursor and pen as the emulator holds them after the output. The full check includes the
 * one for the modes. The expectations are non-fatal, so one run names everything left wrong.
 */
#include "tests/e2e/terminal_given_back.h"

#include <gtest/gtest.h>

namespace e2e {

void expectModesGivenBack(const TerminalSession& session) {
    termios modes = session.modes();
    EXPECT_TRUE(modes.c_lflag & ICANON) << "line editing left off";
    EXPECT_TRUE(modes.c_lflag & ECHO) << "echo left off";
    EXPECT_TRUE(modes.c_lflag & ISIG) << "Ctrl-C left as a plain key";
    EXPECT_TRUE(modes.c_iflag & ICRNL) << "Enter no longer ends a line";
}

void expectTerminalGivenBack(TerminalSession& session) {
    expectModesGivenBack(session);
    EXPECT_FALSE(session.altScreen) << "still on the alternate screen";
    EXPECT_TRUE(session.cursorVisible) << "cursor left hidden";
    VTermValue value{};
    // The pen is what the next character would be drawn with, whatever the cells already on the
    // screen look like.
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
