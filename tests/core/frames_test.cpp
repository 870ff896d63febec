// When frames go out: a key first (its echo in the model, its bytes on the wire, then the
// frame), replies alone no sooner than the frame interval after the last frame.
#include <gtest/gtest.h>

#include <string>

#include "core/events.h"
#include "core/keyboard.h"
#include "core/system.h"
#include "terminal/terminal_mode.h"
#include "tests/support/fake_platform.h"
#include "tests/support/mode_session.h"

namespace {

// A row of a frame as its characters up to `lastColumn`, trailing blanks removed.
std::string frameRow(const platform::TerminalFrame& frame, int row,
                     int lastColumn = platform::FrameColumns) {
    std::string text;
    for (int column = 1; column <= lastColumn; ++column)
        text.push_back(static_cast<char>(
            frame.cells[static_cast<std::size_t>((row - 1) * platform::FrameColumns + column - 1)]
                .character));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The operator's pane, left of the divider.
std::string leftPane(const platform::TerminalFrame& frame, int row) {
    return frameRow(frame, row, 49);
}

const platform::TerminalFrame& lastFrame(const support::FakePlatform& platform) {
    return platform.shown.back().frame;
}

class FramesTest : public ::testing::Test {
protected:
    bool visit() { return session.run(terminal::terminalMode); }

    support::ModeSession session;
    System& system = session.system;
    support::FakePlatform& platform = session.platform;
};

TEST_F(FramesTest, AKeyWaitingToBeReadHoldsBackTheFrameOfLongWork) {
    platform.framesDue = true;
    platform.pressNow("x");
    core::handleEvents(system);
    EXPECT_EQ(platform.frames, 0) << "a frame went out before the key was read";
    EXPECT_EQ(core::pollKey(system), "x");
    core::handleEvents(system);
    EXPECT_EQ(platform.frames, 1);
}

// Every wait stands for a pause longer than the frame interval, so that a frame is due
// whenever the program looks: the Enter is still on the wire before any frame.
TEST_F(FramesTest, EnterAfterAPauseIsOnTheWireBeforeTheNextFrame) {
    platform.framesDue = true;
    int enterWait = -1;
    platform.type("ab").then([&] {
        enterWait = platform.waits;
        platform.pressNow("\r");
    });
    platform.then([] {});
    EXPECT_FALSE(visit());
    ASSERT_EQ(platform.controller.wire, "AB\r");
    int afterEnter = 0;
    for (const support::FakePlatform::Shown& shown : platform.shown) {
        if (shown.waitsBefore != enterWait) continue;
        ++afterEnter;
        EXPECT_EQ(shown.wireBefore, 3u) << "a frame went out before the instruction";
        EXPECT_EQ(shown.frame.cursorRow, 3) << "the echo of Enter is in the frame";
        EXPECT_EQ(leftPane(shown.frame, 2), "AB");
    }
    EXPECT_GT(afterEnter, 0) << "the echo was not drawn before the next wait";
}

TEST_F(FramesTest, RepliesAloneWaitForTheFrameIntervalAKeyDoesNot) {
    int framesAtReply = 0;
    platform.type("x").then([&] {
        // The key's echo went out at the wait after it, not held.
        EXPECT_EQ(platform.heldWaits, 0);
        EXPECT_EQ(leftPane(lastFrame(platform), 2), "X");
        framesAtReply = platform.frames;
        platform.controller.say("OK\r\n");
    });
    platform.then([&] {
        // The wait after the reply held its frame back.
        EXPECT_EQ(platform.heldWaits, 1);
        EXPECT_EQ(platform.frames, framesAtReply);
    });
    platform.then([&] {
        // Once due, the held frame went out before the next sleep.
        EXPECT_EQ(platform.heldWaits, 1);
        EXPECT_GT(platform.frames, framesAtReply);
        EXPECT_NE(frameRow(lastFrame(platform), 2).find("OK"), std::string::npos)
            << frameRow(lastFrame(platform), 2);
        // A reply and a key together: the key's echo does not wait.
        platform.controller.say("MORE\r\n");
        platform.pressNow("y");
    });
    platform.then([&] {
        EXPECT_EQ(platform.heldWaits, 1);
        EXPECT_EQ(leftPane(lastFrame(platform), 2), "XY");
    });
    EXPECT_FALSE(visit());
}

}  // namespace
