// Whole-program scenarios: start-up, the main menu, the quit confirmation, the F6 switch
// and the restart, driven by a scripted keyboard on the real in-memory screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "app/core.h"
#include "core/errors.h"
#include "core/keys.h"
#include "core/system.h"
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
    platform.press("\x1b")
        .then([&] { EXPECT_EQ(menuRow(25), " press <Esc> again to confirm exit"); })
        .press("\x1b");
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
            if (menuRow(row).find(" press any key to continue ..") != std::string::npos)
                waitShown = true;
        EXPECT_TRUE(waitShown);
    });
    EXPECT_FALSE(run());
}

TEST_F(MainMenuTest, KeysWithoutAnActionBeep) {
    answerStartUp();
    std::uint64_t bells = 0;
    platform.then([&] { bells = system.console.bellCount(); });
    for (std::string key : {std::string("5"), std::string("\r"), std::string(" "),
                            std::string(core::KeyUp), std::string(core::extendedKey(60))})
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
    platform.press(core::KeyF6).then([&] {
        EXPECT_EQ(system.currentPage, screen::FilePage);
        EXPECT_FALSE(system.keyboard.switchRequested);
        EXPECT_EQ(trimmedRow(system.console, 2, 1).substr(0, 12), "    Open    ");
    });
    platform.press(core::KeyF6).then([&] { EXPECT_EQ(system.currentPage, screen::TerminalPage); });
    EXPECT_FALSE(run());
}

TEST_F(MainMenuTest, SwitchKeyInTheTerminalHelpWindowClosesItAndLeadsToFileMode) {
    answerStartUp();
    platform.type("t").press(core::KeyF1).then([&] {
        EXPECT_EQ(trimmedRow(system.console, 1, 25), " press any key to quit help");
        EXPECT_NE(trimmedRow(system.console, 1, 6).find("Type instruction"), std::string::npos);
    });
    platform.press(core::KeyF6).then([&] {
        EXPECT_EQ(system.currentPage, screen::FilePage);
        EXPECT_EQ(trimmedRow(system.console, 1, 25), "") << "the window's prompt is gone";
        EXPECT_EQ(trimmedRow(system.console, 1, 6).find("Type instruction"), std::string::npos)
            << "the terminal page is restored";
    });
    EXPECT_FALSE(run());
}

// A divider column off the screen, edited into the settings file while the program runs:
// every redraw of the divider fails from then on, also after a restart.
void putDividerOffTheScreen(System& system, const support::TempDirectory& directory) {
    std::string file = directory.read("KORVEX.DAT");
    file.replace(156, 2, std::string(2, '\0'));
    directory.write("KORVEX.DAT", file);
    system.divider.column = 0;
}

const std::string IllegalCall = "illegal function call.. press any key to continue";

// F6 leaves terminal mode and the menu's divider fails while the switch is pending: the
// message waits for the operator, and Esc there restarts. The restart drops the switch and
// comes to rest: each failing redraw of its port dialog is one message answered by one
// key, then the dialog waits for its answer, and F1 meanwhile opens nothing.
TEST_F(MainMenuTest, ARestartWithASwitchPendingComesToRestOneMessagePerKey) {
    answerStartUp();
    platform.type("t").then([&] { putDividerOffTheScreen(system, directory); });
    platform.press(core::KeyF6).then([&] {
        EXPECT_EQ(menuRow(25), IllegalCall);
        EXPECT_TRUE(system.keyboard.switchRequested);
    });
    platform.press("\x1b").then([&] {
        EXPECT_EQ(menuRow(25), IllegalCall) << "the port dialog's first divider";
        EXPECT_FALSE(system.keyboard.switchRequested) << "the restart dropped the switch";
        EXPECT_EQ(system.currentPage, 0);
    });
    platform.press("\r").then([&] { EXPECT_EQ(menuRow(25), IllegalCall) << "the review's"; });
    std::vector<std::string> before;
    platform.press("\r").then([&] {
        EXPECT_EQ(menuRow(25), "");
        EXPECT_NE(menuRow(4).find(" ENTER COM PORT #"), std::string::npos);
        for (int row = 1; row <= 25; ++row) before.push_back(menuRow(row));
    });
    platform.press(core::KeyF1).then([&] {
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(menuRow(row), before[row - 1]) << row;
        EXPECT_EQ(system.console.shownPage(), screen::MenuPage);
    });
    EXPECT_FALSE(run());
}

struct BrokenSettingsCase {
    const char* label;
    std::function<void(const support::TempDirectory&)> breakFile;
    std::string message;
    int background;  // of the work area afterwards: 2 from memory, 1 from the file
};

// The settings file goes wrong while the program runs; a restart then reports it on the
// freshly reset screen and goes on, with the settings in memory where it could not read.
TEST(MainMenuRestart, ASettingsFileFailureIsReportedAndTheRestartGoesOn) {
    const std::vector<BrokenSettingsCase> cases = {
        {"replaced by a directory",
         [](const support::TempDirectory& directory) {
             std::filesystem::remove(std::filesystem::path(directory.path()) / "KORVEX.DAT");
             std::filesystem::create_directory(std::filesystem::path(directory.path()) /
                                               "KORVEX.DAT");
         },
         "path to filename not found", 2},
        {"a text record of length 11",
         [](const support::TempDirectory& directory) {
             std::string file = directory.read("KORVEX.DAT");
             file.replace(132, 2, std::string{11, 0});
             directory.write("KORVEX.DAT", file);
         },
         "ERROR NUMBER  59", 1},
    };
    for (const BrokenSettingsCase& c : cases) {
        support::TempDirectory directory;
        support::FakePlatform platform;
        System system{platform};
        platform.type("\r\r\r\r ");  // the first start, up to the menu
        platform.then([&] {
            c.breakFile(directory);
            system.settings.colors[screen::Background] = 2;  // in memory only
        });
        platform.type("F").type("O").type("NOSUCH.TXT\r").press("\x1b").then([&] {
            const int shown = system.console.shownPage();
            EXPECT_EQ(trimmedRow(system.console, shown, 25),
                      c.message + ".. press any key to continue")
                << c.label;
        });
        platform.press("\r").then([&] {
            EXPECT_NE(trimmedRow(system.console, 3, 4).find(" ENTER COM PORT #"), std::string::npos)
                << c.label << ": the restart went on";
            EXPECT_EQ(system.console.cell(3, 4, 2).background, c.background) << c.label;
        });
        try {
            app::runProgram(system);
            ADD_FAILURE() << c.label << ": the program ended";
        } catch (const support::ScriptEnded&) {
        } catch (const core::FatalError& failure) {
            ADD_FAILURE() << c.label << ": " << failure.message;
        }
    }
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

// Memory that runs out in the middle of an activity ends nothing: the work is abandoned,
// the message says what happened, and the set-up runs again with the port reopened.
TEST_F(MainMenuTest, RunningOutOfMemoryIsReportedAndTheSetUpRunsAgain) {
    answerStartUp();
    platform.type("T").then([] { throw std::bad_alloc(); }).then([&] {
        EXPECT_EQ(trimmedRow(system.console, system.console.shownPage(), 25),
                  "ERROR NUMBER  7.. press any key to continue");
    });
    platform.press(" ").then([&] {
        EXPECT_EQ(system.console.shownPage(), screen::MenuPage);
        EXPECT_NE(menuRow(4).find(" ENTER COM PORT #"), std::string::npos) << "the set-up again";
        EXPECT_FALSE(platform.controller.open) << "the port closed before the dialog";
    });
    EXPECT_FALSE(run());
}

// Until the restart's menu shows, no page is active: F1 in its port dialog and in its
// start-up wait opens nothing, and the page shown stays exactly as it is.
TEST_F(MainMenuTest, HelpKeyDuringARestartsSetUpLeavesThePageAsItIs) {
    answerStartUp();
    platform.type("F").type("O").type("NOSUCH.TXT\r").press("\x1b");
    screen::PageCells before{};
    const auto keepPage = [&] { system.console.readPageCells(screen::MenuPage, before); };
    const auto expectPageKept = [&](const char* where) {
        screen::PageCells now{};
        system.console.readPageCells(screen::MenuPage, now);
        EXPECT_TRUE(now == before) << where;
        EXPECT_EQ(system.console.shownPage(), screen::MenuPage) << where;
        EXPECT_FALSE(system.keyboard.switchRequested) << where;
    };
    platform.then(keepPage).press(core::KeyF1).press(core::KeyF6).then([&] {
        expectPageKept("the port dialog");
    });
    platform.type("\r\r\r\r").then(keepPage).press(core::KeyF1).then([&] {
        expectPageKept("the start-up wait");
        EXPECT_EQ(menuRow(system.console.cursorRow()).rfind(" press any key to continue ..", 0),
                  0u);
    });
    platform.type(" ").then([&] { EXPECT_EQ(system.currentPage, screen::MenuPage); });
    EXPECT_FALSE(run());
}

// A hang-up restarts the system while file mode shows a line; the line goes with the page,
// and the restarted file mode sends nothing but the line end of a first visit.
TEST_F(MainMenuTest, AfterAHangUpFileModeSendsNoLineThePageDoesNotShow) {
    directory.write("T.TXT", "MOVE 10\rGO\r");
    answerStartUp();
    platform.type("F").type("O").type("T.TXT\r").then([&] {
        EXPECT_NE(trimmedRow(system.console, 2, 4).find("MOVE 10"), std::string::npos);
        platform.controller.hungUp = true;
    });
    platform.type("x").then([&] {  // the device I/O error, answered by any key
        platform.controller.wire.clear();
    });
    answerStartUp();
    platform.type("F").type("\r").then([&] {
        EXPECT_EQ(platform.controller.wire, "\r\rD=03/07/94\rT=14:05.09\r\r");
        EXPECT_EQ(trimmedRow(system.console, 2, 25), "file not open.. press any key to continue");
    });
    EXPECT_FALSE(run());
}

}  // namespace
