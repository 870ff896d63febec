/*
 * Walks the program from its first question to the main menu and out again, typing each answer
 * only once the text asking for it is on the screen. A fatal assertion leaves just the function it
 * stands in, so callers wrap these helpers in ASSERT_NO_FATAL_FAILURE, as passStartUp does with
 * the port dialog.
 */
#include "tests/e2e/start_up.h"

#include <gtest/gtest.h>

namespace e2e {

bool rowStartsWith(const TerminalSession& session, int row, std::string_view text) {
    // Searching backwards from position 0 can match only there, which makes this a prefix test.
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

void quitFromTheMenu(TerminalSession& session) {
    session.type("\x1b");
    ASSERT_TRUE(session.waitForText(" press <Esc> again to confirm exit")) << session.screenText();
    session.type("\x1b");
}

}  // namespace e2e
