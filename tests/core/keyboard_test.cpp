// readKey's upper-casing, Esc and switch rules; the hot keys and their dispatch.
#include "core/keyboard.h"

#include <gtest/gtest.h>

#include "app/core.h"
#include "core/keys.h"
#include "core/system.h"
#include "tests/support/fake_platform.h"

namespace {

using core::Key;

// Feeds keys through the fake platform and checks what readKey and pollKey make of them. pollKey
// returns a waiting key as it is, or an empty string, while readKey waits and translates. Once
// bound, hot keys leave the input and become pending events. onSwitchKey turns the switch event
// into switchRequested, which makes readKey give KeyQuit.
class KeyboardTest : public ::testing::Test {
protected:
    support::FakePlatform platform;
    System system{platform};
};

TEST_F(KeyboardTest, ReadKeyUpperCasesLettersOnlyAndTurnsEscIntoQuit) {
    struct Case {
        std::string typed;
        std::string expected;
    };
    // The strings with a zero byte need the explicit length 2; without it they would end at that
    // byte and be empty. Their second byte is a lower-case letter, yet it must stay as it is.
    const std::vector<Case> cases = {
        {"a", "A"},
        {"z", "Z"},
        {"T", "T"},
        {"1", "1"},
        {"{", "{"},
        {"\x84", "\x84"},  // code page 437 letter
        {"\x1b", std::string(core::KeyQuit)},
        {std::string(core::KeyQuit), std::string(core::KeyQuit)},
        {std::string("\0a", 2), std::string("\0a", 2)},  // extended keys are never changed
        {std::string(core::KeyLeft), std::string(core::KeyLeft)},
    };
    for (const Case& c : cases) {
        platform.press(c.typed);
        // The last byte is printed because an extended key begins with a zero.
        EXPECT_EQ(core::readKey(system), c.expected) << "typed code " << int(c.typed.back());
    }
}

TEST_F(KeyboardTest, ReadKeyWaitsWithoutSpinning) {
    platform.type("x");
    EXPECT_EQ(core::readKey(system), "X");
    EXPECT_EQ(platform.waits, 1);
}

TEST_F(KeyboardTest, RequestedSwitchGivesQuitAtOnceAndDropsTheKeyTakenWithIt) {
    system.keyboard.switchRequested = true;
    platform.pressNow("t");
    EXPECT_EQ(core::readKey(system), core::KeyQuit);
    // The "t" is gone too, so it cannot reach whatever reads next.
    EXPECT_EQ(core::pollKey(system), "");
    // readKey does not clear the request: every wait ends until the main loop takes it.
    EXPECT_EQ(core::readKey(system), core::KeyQuit);
    EXPECT_TRUE(system.keyboard.switchRequested);
}

TEST_F(KeyboardTest, HotKeysAreTakenOutOfTheInputOnlyWhileOn) {
    platform.pressNow(core::KeyF1);
    platform.pressNow(core::KeyF6);
    EXPECT_EQ(core::pollKey(system), core::KeyF1) << "ordinary keys before the hot keys are bound";
    EXPECT_EQ(core::pollKey(system), core::KeyF6);

    app::bindHotKeys(system);
    platform.pressNow(core::KeyF1);
    platform.pressNow(core::KeyF6);
    platform.pressNow("x");
    // One call skips both hot keys and returns the third key in the queue.
    EXPECT_EQ(core::pollKey(system), "x");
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
        // Cleared for each page, otherwise the request made on page 1 would still be set on page
        // 3.
        system.keyboard = {};
        system.currentPage = c.page;
        core::onSwitchKey(system);
        EXPECT_EQ(system.keyboard.switchRequested, c.requested) << "page " << c.page;
        EXPECT_EQ(system.keyboard.pendingSelection, c.selection) << "page " << c.page;
    }
}

TEST_F(KeyboardTest, PendingSwitchKeyRunsAtTheNextKeyWait) {
    app::bindHotKeys(system);
    system.currentPage = screen::TerminalPage;
    platform.press(core::KeyF6);
    // F6 itself is never returned: its event runs during the wait, sets the request, and readKey
    // then ends with KeyQuit.
    EXPECT_EQ(core::readKey(system), core::KeyQuit);
    EXPECT_EQ(system.keyboard.pendingSelection, "F");
    // The event is on again after its handler ran, so a later F6 is caught as well.
    EXPECT_EQ(system.events.switchKey.state, core::EventState::On);
}

// The decoder's key for a character without a code page 437 code.
TEST_F(KeyboardTest, AKeyThePcCannotTypeIsRefusedWithABeep) {
    for (std::string_view key : {"a", "", "", "b"}) platform.pressNow(key);
    EXPECT_EQ(core::pollKey(system), "a");
    EXPECT_EQ(core::pollKey(system), "b");
    EXPECT_EQ(core::pollKey(system), "");
    EXPECT_EQ(system.console.bellCount(), 1u) << "one beep for the keys refused together";
}

// A paste longer than the type-ahead keeps its beginning whole and rings once; nothing
// more is taken in until the queue has been read empty and the typing has paused, so no
// piece of its rest is glued on, however fast the queue is read.
TEST_F(KeyboardTest, TypeAheadIsBoundedAndAPasteCutShortRingsOnce) {
    const auto paste = [this](std::string_view keys) {
        for (char key : keys) platform.pressNow(std::string(1, key));
        core::takeInKeys(system);
    };
    for (std::size_t i = 0; i < core::TypeAheadKeys + 100; ++i)
        platform.pressNow(std::to_string(i % 10));
    core::takeInKeys(system);
    EXPECT_EQ(system.keyboard.waiting.size(), core::TypeAheadKeys);
    EXPECT_EQ(system.console.bellCount(), 1u);

    paste("yy");  // the paste goes on: refused, no second beep
    EXPECT_EQ(core::pollKey(system), "0");
    paste("z");  // room for one, but the queue is still being read: refused
    for (std::size_t i = 1; i < core::TypeAheadKeys; ++i) {
        ASSERT_EQ(core::pollKey(system), std::to_string(i % 10)) << "key " << i;
    }
    paste("zz");  // read empty, but the paste still comes in without a pause: refused
    EXPECT_TRUE(system.keyboard.waiting.empty());
    EXPECT_EQ(system.console.bellCount(), 1u) << "one beep for the whole burst";

    platform.typingPausedNow = true;
    paste("w");
    EXPECT_EQ(core::pollKey(system), "w") << "read empty and paused, the queue takes keys again";
    EXPECT_EQ(system.console.bellCount(), 1u);
}

// Refused keys typed after a pause are a burst of their own, and beep again.
TEST_F(KeyboardTest, EachBurstOfRefusedKeysBeepsOnce) {
    for (std::string_view key : {"", "a", ""}) platform.pressNow(key);
    core::takeInKeys(system);
    platform.pressNow("");
    core::takeInKeys(system);
    EXPECT_EQ(system.console.bellCount(), 1u);
    platform.typingPausedNow = true;
    platform.pressNow("");
    core::takeInKeys(system);
    EXPECT_EQ(system.console.bellCount(), 2u);
    EXPECT_EQ(core::pollKey(system), "a");
}

}  // namespace
