// readKey's upper-casing, Esc and switch rules; the hot keys and their dispatch.
#include "app/keyboard.h"

#include <gtest/gtest.h>

#include "app/keys.h"
#include "app/system.h"
#include "tests/support/fake_platform.h"

namespace {

using app::Key;

class KeyboardTest : public ::testing::Test {
protected:
    // The platform must be declared before the system, which is constructed from it; members are
    // also destroyed in reverse order, so the platform outlives the system.
    support::FakePlatform platform;
    System system{platform};
};

TEST_F(KeyboardTest, ReadKeyUpperCasesLettersOnlyAndTurnsEscIntoQuit) {
    struct Case {
        std::string typed;
        std::string expected;
    };
    // "{" comes directly after "z" in ASCII and guards the upper end of the letter range. The
    // extended key "\0a" is given with its length, because a plain C string would end at the zero
    // byte.
    const std::vector<Case> cases = {
        {"a", "A"},
        {"z", "Z"},
        {"T", "T"},
        {"1", "1"},
        {"{", "{"},
        {"\x84", "\x84"},  // code page 437 letter
        {"\x1b", std::string(app::KeyQuit)},
        {std::string(app::KeyQuit), std::string(app::KeyQuit)},
        {std::string("\0a", 2), std::string("\0a", 2)},  // extended keys are never changed
        {std::string(app::KeyLeft), std::string(app::KeyLeft)},
    };
    for (const Case& c : cases) {
        platform.press(c.typed);
        EXPECT_EQ(app::readKey(system), c.expected) << "typed code " << int(c.typed.back());
    }
}

TEST_F(KeyboardTest, ReadKeyWaitsWithoutSpinning) {
    platform.type("x");
    EXPECT_EQ(app::readKey(system), "X");
    // One key costs exactly one wait; a loop that kept asking for the key would count more.
    EXPECT_EQ(platform.waits, 1);
}

TEST_F(KeyboardTest, RequestedSwitchGivesQuitAtOnceAndDropsTheKeyTakenWithIt) {
    system.keyboard.switchRequested = true;
    // The key is already there when readKey is called. The first call returns KeyQuit and discards
    // the "t", so the poll after it finds nothing.
    platform.pressNow("t");
    EXPECT_EQ(app::readKey(system), app::KeyQuit);
    EXPECT_EQ(app::pollKey(system), "");
    // readKey does not clear the request: every wait ends until the main loop takes it.
    EXPECT_EQ(app::readKey(system), app::KeyQuit);
    EXPECT_TRUE(system.keyboard.switchRequested);
}

TEST_F(KeyboardTest, HotKeysAreTakenOutOfTheInputOnlyWhileOn) {
    platform.pressNow(app::KeyF1);
    platform.pressNow(app::KeyF6);
    EXPECT_EQ(app::pollKey(system), app::KeyF1) << "ordinary keys before the hot keys are bound";
    EXPECT_EQ(app::pollKey(system), app::KeyF6);

    app::bindHotKeys(system);
    platform.pressNow(app::KeyF1);
    platform.pressNow(app::KeyF6);
    platform.pressNow("x");
    // The "x" was typed last but comes out first: pollKey turns the bound keys into pending events
    // and does not run their handlers, so both are still pending below.
    EXPECT_EQ(app::pollKey(system), "x");
    EXPECT_TRUE(system.events.helpKey.pending);
    EXPECT_TRUE(system.events.switchKey.pending);
}

TEST_F(KeyboardTest, SwitchKeyActsOnTheModePagesOnly) {
    struct Case {
        int page;
        bool requested;
        std::string selection;
    };
    for (const Case& c :
         std::vector<Case>{{0, false, ""}, {1, true, "F"}, {2, true, "T"}, {3, false, ""}}) {
        // Clears the previous row's result; otherwise the request made on page 2 would still stand
        // when page 3 is checked.
        system.keyboard = {};
        system.currentPage = c.page;
        app::onSwitchKey(system);
        EXPECT_EQ(system.keyboard.switchRequested, c.requested) << "page " << c.page;
        EXPECT_EQ(system.keyboard.pendingSelection, c.selection) << "page " << c.page;
    }
}

TEST_F(KeyboardTest, HelpKeyBeforeTheMenuDoesNothingAndIsOnAgainAfterwards) {
    app::bindHotKeys(system);
    system.currentPage = 0;
    const screen::PageCells before = system.console.page(1).grid.cells();
    app::onHelpKey(system);
    EXPECT_EQ(system.console.page(1).grid.cells(), before);
    // The event must be on again even though the handler had nothing to show, or later presses of
    // F1 would be held back.
    EXPECT_EQ(system.events.helpKey.state, app::EventState::On);
}

TEST_F(KeyboardTest, PendingSwitchKeyRunsAtTheNextKeyWait) {
    app::bindHotKeys(system);
    system.currentPage = screen::TerminalPage;
    platform.press(app::KeyF6);
    // The handler runs inside readKey's wait and requests the switch, and that request ends the
    // wait with KeyQuit. The selection "F" is left for the menu to act on.
    EXPECT_EQ(app::readKey(system), app::KeyQuit);
    EXPECT_EQ(system.keyboard.pendingSelection, "F");
    EXPECT_EQ(system.events.switchKey.state, app::EventState::On);
}

}  // namespace
