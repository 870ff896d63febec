// The error handler: messages, the prompt line, lastFileError, the restart and held events.
#include "screen/error_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/core.h"
#include "core/errors.h"
#include "core/keyboard.h"
#include "core/keys.h"
#include "core/system.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "settings/settings_file.h"
#include "tests/support/fake_platform.h"
#include "tests/support/work_page.h"

namespace {

// Checks the text chosen for an error code, then runs reportError on the menu page with scripted
// keys and looks at what it leaves behind. The keys are queued before the call, because the
// handler waits for its answer inside it. Depending on the code, the answer and the flags armed
// and atWork, the call returns with the screen put back, throws Restart, or throws FatalError. The
// cursor, the scroll region and the receive event are compared afterwards, since callers go on
// working with them.
TEST(ErrorMessage, ByCode) {
    struct Case {
        int code;
        std::string message;
    };
    // Codes with no text of their own, here 69, 59 and 255, come out as the number after two
    // blanks.
    const std::vector<Case> cases = {
        {5, "illegal function call"}, {24, "serial port time-out"},
        {52, "file not open"},        {53, "file not found"},
        {57, "device I/O error"},     {62, "input past end of file"},
        {64, "illegal filename"},     {75, "path to filename not found"},
        {76, "path not found"},       {69, "ERROR NUMBER  69"},
        {59, "ERROR NUMBER  59"},     {255, "ERROR NUMBER  255"},
    };
    for (const Case& c : cases) EXPECT_EQ(screen::errorMessage(c.code), c.message);
}

class ErrorHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::useDefaultsArmed(system);
        support::showWorkPage(system, screen::MenuPage);
        screen::moveCursor(system, 7, 12);
    }

    std::string row25() const { return support::trimmedRow(system.console, 3, 25); }

    // Declared before system, which is built from it: members are constructed in this order and
    // destroyed in the reverse.
    support::FakePlatform platform;
    System system{platform};
    // Filled by a script callback while the message is up, as row 25 is blank again once
    // reportError returns.
    std::string shown;
};

TEST_F(ErrorHandlerTest, ShowsTheMessageOnRow25NotesFileCodesAndGoesOn) {
    // The callback runs first and catches the message on the screen, then Enter answers it.
    platform.then([&] { shown = row25(); }).press("\r");
    const auto bells = system.console.bellCount();
    screen::reportError(system, 53);
    EXPECT_EQ(shown, "file not found.. press any key to continue");
    EXPECT_EQ(system.console.bellCount(), bells + 1);
    EXPECT_EQ(system.errors.lastFileError, 53);
    EXPECT_EQ(row25(), "");
    EXPECT_EQ(system.console.cursorRow(), 7);
    EXPECT_EQ(system.console.cursorColumn(), 12);
    EXPECT_EQ(system.console.scrollTop(), screen::workTop);
    EXPECT_FALSE(system.errors.atWork);
}

TEST_F(ErrorHandlerTest, MessageIsInPromptColoursFromColumn1) {
    platform
        .then([&] {
            const screen::ScreenCell& first = system.console.cell(3, 25, 1);
            EXPECT_EQ(first.character, 'E');
            EXPECT_EQ(first.foreground, 0);  // PromptLineText
            EXPECT_EQ(first.background, 7);  // PromptLineBackground
            shown = row25();
        })
        .press("\r");
    screen::reportError(system, 69);
    EXPECT_EQ(shown, "ERROR NUMBER  69.. press any key to continue");
    // Code 69 is not noted here, unlike 53 in the test above.
    EXPECT_EQ(system.errors.lastFileError, 0);
}

TEST_F(ErrorHandlerTest, InsideACallersPromptTheCursorGoesBackToRow25AndTheWorkAreaIsInForce) {
    system.port.comNumber = 2;
    int row = 0;
    int column = 0;
    screen::openPrompt(system, row, column);
    // These 18 characters from column 1 leave the cursor in column 19, the place it has to come
    // back to.
    screen::writeText(system, " Open file -> NAME");
    platform.press("\r");
    screen::reportError(system, 53);
    EXPECT_EQ(row25(), "") << "the caller's prompt text is gone";
    EXPECT_EQ(system.console.cursorRow(), 25);
    EXPECT_EQ(system.console.cursorColumn(), 19);
    // openPrompt had set the region to row 25 and stopped the event. After the message the work
    // area is in force and the event on, so a caller cannot count on its prompt still being open.
    EXPECT_EQ(system.console.scrollTop(), screen::workTop);
    EXPECT_EQ(system.console.scrollBottom(), screen::workBottom);
    EXPECT_EQ(system.console.foreground(), 7);
    EXPECT_EQ(system.console.background(), 1);
    EXPECT_EQ(system.events.receive[1].state, core::EventState::On);
}

TEST_F(ErrorHandlerTest, RestartsAfterCode57OrAQuitAnswer) {
    struct Case {
        int code;
        std::string answer;
    };
    // Code 57 restarts even after Enter, while 53 and 24 restart because of the key that answers
    // them.
    for (const Case& c :
         std::vector<Case>{{57, "\r"}, {53, "\x1b"}, {24, std::string(core::KeyQuit)}}) {
        platform.press(c.answer);
        EXPECT_THROW(screen::reportError(system, c.code), core::Restart) << c.code;
        // The flag must be cleared on the way out by exception too; left set, the next pass would
        // count as a nested failure and throw FatalError.
        EXPECT_FALSE(system.errors.atWork);
    }
}

TEST_F(ErrorHandlerTest, APendingSwitchDoesNotAnswerTheMessageTheOperatorDoes) {
    // A help window closes at once on this request, but a message must still wait for a key.
    system.keyboard.switchRequested = true;
    platform.then([&] { shown = row25(); }).press("\r");
    screen::reportError(system, 5);
    EXPECT_EQ(shown, "illegal function call.. press any key to continue");
    EXPECT_TRUE(platform.scriptDone()) << "the operator's key was taken";
    EXPECT_TRUE(system.keyboard.switchRequested) << "the switch stays pending";

    platform.press("\x1b");
    EXPECT_THROW(screen::reportError(system, 5), core::Restart) << "Esc still restarts";
}

// The region is expected apart from the cursor, because the two row 1 cases keep rows 1 to 24
// instead of the work area.
struct CursorCase {
    const char* label;
    std::function<void(System&)> place;  // puts the cursor where the failure finds it
    screen::CursorState cursor;          // where it is afterwards
    int scrollTop;                       // the region afterwards
    int scrollBottom;
};

// The cursor goes back exactly: a wrap pending in the work area stays pending, one pending
// on the prompt line of a caller's prompt goes with that prompt, and a cursor on row 1,
// where the console's reset or a change of page leaves it, goes back with its region.
TEST_F(ErrorHandlerTest, PutsTheCursorBackExactly) {
    const std::vector<CursorCase> cases = {
        {"a pending wrap at the bottom of the work area",
         [](System& s) {
             // Column 80 of the last work row is the hard case: carrying out the wrap there would
             // scroll the page.
             screen::moveCursor(s, 24, 80);
             screen::writeText(s, "x");
         },
         {24, 80, true},
         screen::workTop,
         screen::workBottom},
        {"a pending wrap on the prompt line",
         [](System& s) {
             int row = 0;
             int column = 0;
             screen::openPrompt(s, row, column);
             screen::moveCursor(s, 25, 80);
             screen::writeText(s, "x");
         },
         {25, 1, false},
         screen::workTop,
         screen::workBottom},
        {"row 1 right after a change of page",
         [](System& s) {
             screen::selectPage(s, screen::TerminalPage);
             screen::moveCursor(s, 1, 1);
         },
         {1, 1, false},
         1,
         24},
        {"row 1 right after the console's reset",
         [](System& s) { s.console.reset(); },
         {1, 1, false},
         1,
         24},
    };
    for (const CursorCase& c : cases) {
        // The case before may leave another page, another region or a reset console behind, so the
        // work page is set up afresh.
        support::showWorkPage(system, screen::MenuPage);
        c.place(system);
        platform.press("\r");
        ASSERT_NO_THROW(screen::reportError(system, 5)) << c.label;
        // Row and column alone would not tell a pending wrap from a cursor resting in column 80.
        const screen::CursorState cursor = system.console.cursorState();
        EXPECT_EQ(cursor.row, c.cursor.row) << c.label;
        EXPECT_EQ(cursor.column, c.cursor.column) << c.label;
        EXPECT_EQ(cursor.pendingWrap, c.cursor.pendingWrap) << c.label;
        EXPECT_EQ(system.console.scrollTop(), c.scrollTop) << c.label;
        EXPECT_EQ(system.console.scrollBottom(), c.scrollBottom) << c.label;
    }
}

TEST_F(ErrorHandlerTest, HelpKeyPressedDuringTheMessageWaitsUntilItIsGone) {
    // The binding lets F1 arrive as an event. It does not answer the message, Enter does, and the
    // help request is left pending.
    app::bindHotKeys(system);
    platform.press(core::KeyF1).press("\r");
    screen::reportError(system, 53);
    EXPECT_TRUE(system.events.helpKey.pending);
}

TEST_F(ErrorHandlerTest, UnarmedOrNestedFailuresEndTheProgram) {
    system.errors.armed = false;
    try {
        // The context has to be alive when reportError runs, because its text goes into the
        // FatalError message.
        screen::FailureContext context(system, "loading KORVEX.DAT");
        screen::reportError(system, 75);
        FAIL() << "no FatalError";
    } catch (const core::FatalError& error) {
        EXPECT_EQ(error.code, 75);
        EXPECT_NE(error.message.find("KORVEX.DAT"), std::string::npos);
        EXPECT_NE(error.message.find("path to filename not found"), std::string::npos);
    }
    system.errors.armed = true;
    // Set by hand to stand for a failure inside the handler; being armed does not save such a
    // failure from FatalError.
    system.errors.atWork = true;
    EXPECT_THROW(screen::reportError(system, 5), core::FatalError);
}

}  // namespace
