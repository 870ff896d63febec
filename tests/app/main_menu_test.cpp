// Whole-program scenarios: start-up, the main menu, the quit confirmation, the F6 switch
// and the restart, driven by a scripted keyboard on the real in-memory screen.
#include <gtest/gtest.h>

#include "app/core.h"
#include "app/system.h"
#include "screen/layout.h"
#include "tests/support/fake_platform.h"

namespace {

using support::trimmedRow;

class MainMenuTest : public ::testing::Test {
protected:
    // Accepts port and baud rate, confirms, powers up and ends the start-up wait.
    void answerStartUp() { platform.type("\r\r\r\r").type(" "); }

    // Runs the program until the script is used up (false) or the program ends (true).
    bool run() {
        try {
            status = app::runProgram(system);
            return true;
        } catch (const support::ScriptEnded&) {
            return false;
        }
    }

    std::string menuRow(int row) const { return trimmedRow(system.console, 3, row); }

    support::TempDirectory directory;
    support::FakePlatform platform;
    System system{platform};
    int status = -1;
};

TEST_F(MainMenuTest, StartsUpOntoTheMenuAndQuitsAfterConfirmation) {
    answerStartUp();
    platform.press("\x1b").then([&] {
        EXPECT_EQ(menuRow(25), " press <Esc> again to confirm exit");
    }).press("\x1b");
    ASSERT_TRUE(run());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(platform.controller.wire, "\r\rD=03/07/94\rT=14:05.09\r");
    EXPECT_EQ(system.currentPage, screen::MenuPage);
    EXPECT_FALSE(platform.controller.open) << "the port is closed on the way out";
    EXPECT_EQ(directory.read("KORVEX.DAT").size(), 158u);
}

TEST_F(MainMenuTest, MenuShowsItsBarAndKeepsTheStartUpLines) {
    answerStartUp();
    platform.then([&] {
        EXPECT_EQ(menuRow(1).substr(0, 16), "    Terminal    ");
        EXPECT_EQ(system.console.cell(3, 2, 51).character, 177) << "divider";
        bool waitShown = false;
        for (int row = 2; row <= 24; ++row)
            if (menuRow(row).find(" press any key to continue ..") != std::string::npos) waitShown = true;
        EXPECT_TRUE(waitShown);
    });
    EXPECT_FALSE(run());
}

TEST_F(MainMenuTest, KeysWithoutAnActionBeep) {
    answerStartUp();
    std::uint64_t bells = 0;
    platform.then([&] { bells = system.console.bellCount(); });
    for (std::string key : {std::string("5"), std::string("\r"), std::string(" "),
                            std::string(app::KeyUp), std::string(app::extendedKey(60))})
        platform.press(key);
    platform.then([&] { EXPECT_EQ(system.console.bellCount(), bells + 5); });
    EXPECT_FALSE(run());
}

TEST_F(MainMenuTest, AnyOtherAnswerToTheQuitPromptReturnsToTheMenuWithTheCursorOnRow25) {
    answerStartUp();
    platform.press("\x1b").type("Y").then([&] {
        EXPECT_EQ(menuRow(25), "");
        EXPECT_EQ(system.console.cursorRow(), 25);
        EXPECT_EQ(system.console.cursorColumn(), 35);
    });
    EXPECT_FALSE(run());
}

TEST_F(MainMenuTest, SwitchKeyInTerminalModePassesThroughTheMenuIntoFileMode) {
    answerStartUp();
    platform.type("t").then([&] { EXPECT_EQ(system.currentPage, screen::TerminalPage); });
    platform.press(app::KeyF6).then([&] {
        EXPECT_EQ(system.currentPage, screen::FilePage);
        EXPECT_FALSE(system.keyboard.switchRequested);
        EXPECT_EQ(trimmedRow(system.console, 2, 1).substr(0, 12), "    Open    ");
    });
    platform.press(app::KeyF6).then([&] { EXPECT_EQ(system.currentPage, screen::TerminalPage); });
    EXPECT_FALSE(run());
}

TEST_F(MainMenuTest, SwitchKeyInTheTerminalHelpWindowClosesItAndLeadsToFileMode) {
    answerStartUp();
    platform.type("t").press(app::KeyF1).then([&] {
        EXPECT_EQ(trimmedRow(system.console, 1, 25), " press any key to quit help");
        EXPECT_NE(trimmedRow(system.console, 1, 6).find("Type instruction"), std::string::npos);
    });
    platform.press(app::KeyF6).then([&] {
        EXPECT_EQ(system.currentPage, screen::FilePage);
        EXPECT_EQ(trimmedRow(system.console, 1, 25), "") << "the window's prompt is gone";
        EXPECT_EQ(trimmedRow(system.console, 1, 6).find("Type instruction"), std::string::npos)
            << "the terminal page is restored";
    });
    EXPECT_FALSE(run());
}

TEST_F(MainMenuTest, SwitchStillPendingAtStartUpEndsItsKeyWaitsAndTheMenuEntersTheMode) {
    system.keyboard.switchRequested = true;
    system.keyboard.pendingSelection = "F";
    // The confirmation request ends at once (the port opens with the string in force);
    // the start-up wait still takes a key.
    platform.type("\r\r").type(" ").then([&] {
        EXPECT_EQ(system.currentPage, screen::FilePage);
        EXPECT_FALSE(system.keyboard.switchRequested);
        EXPECT_EQ(platform.opens.size(), 1u);
        EXPECT_EQ(platform.controller.wire, "D=03/07/94\rT=14:05.09\r") << "no wake-up";
    });
    EXPECT_FALSE(run());
}

TEST_F(MainMenuTest, QuitAnswerToAnErrorRestartsWithThePortDialog) {
    answerStartUp();
    platform.type("F").type("O").type("NOSUCH.TXT\r").then([&] {
        EXPECT_EQ(trimmedRow(system.console, 2, 25), "file not found.. press any key to continue");
    });
    platform.press("\x1b").then([&] {
        EXPECT_EQ(system.console.shownPage(), screen::MenuPage);
        EXPECT_EQ(menuRow(1), "") << "no title bar before the dialog";
        EXPECT_NE(menuRow(4).find(" ENTER COM PORT #"), std::string::npos);
        EXPECT_EQ(trimmedRow(system.console, 2, 2), "") << "file page cleared";
    });
    EXPECT_FALSE(run());
}

}  // namespace
