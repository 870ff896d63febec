// The renderer's round trip: frames drawn through it into a pseudo-terminal, read back
// through a terminal emulator, must show exactly the frame; a frame after it must send
// only what changed.
#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/cp437.h"
#include "tests/e2e/terminal_session.h"

namespace {

using platform::FrameColumns;
using platform::FrameRows;
using platform::TerminalFrame;

constexpr int Rows = 27, Columns = 84;  // room beyond the PC screen for the border
// The terminal's colour numbers of PC colours 0-7.
constexpr int TerminalColorOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int terminalColor(int pcColor) {
    return TerminalColorOfPc[pcColor & 7] + (pcColor >= 8 ? 8 : 0);
}

// Every code and every foreground on every background, some blinking.
TerminalFrame sampler() {
    TerminalFrame frame;
    for (int i = 0; i < FrameRows * FrameColumns; ++i) {
        frame.cells[i] = {static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i % 16),
                          static_cast<std::uint8_t>(i / 16 % 8), i % 7 == 0};
    }
    frame.border = 9;
    frame.cursorRow = 3;
    frame.cursorColumn = 7;
    return frame;
}

TerminalFrame changed() {
    TerminalFrame frame = sampler();
    frame.cells[0] = {'K', 14, 1, false};
    frame.cells[1000] = {0xDB, 12, 2, true};
    frame.cells[1999] = {'!', 0, 7, false};
    frame.cursorRow = 25;
    frame.cursorColumn = 80;
    frame.cursorVisible = false;
    frame.bellCount = 1;
    return frame;
}

TerminalFrame reBordered() {
    TerminalFrame frame = changed();
    frame.border = 4;
    return frame;
}

// In the child: each frame in turn, the next once a byte comes.
int drawFrames() {
    platform::TerminalRenderer renderer;
    for (const TerminalFrame& frame : {sampler(), changed(), reBordered()}) {
        renderer.draw(frame);
        char next = 0;
        if (read(STDIN_FILENO, &next, 1) != 1) return 1;
    }
    return 0;
}

// The first cell that the terminal shows otherwise than the frame, or empty.
std::string firstDifference(const e2e::TerminalSession& session, const TerminalFrame& frame) {
    for (int i = 0; i < FrameRows * FrameColumns; ++i) {
        const platform::TerminalCell& want = frame.cells[i];
        VTermScreenCell got = session.cell(i / FrameColumns + 1, i % FrameColumns + 1);
        uint32_t glyph = got.chars[0] == 0 ? U' ' : got.chars[0];
        bool same = glyph == platform::cp437ToUnicode(want.character) &&
                    VTERM_COLOR_IS_INDEXED(&got.fg) &&
                    got.fg.indexed.idx == terminalColor(want.foreground) &&
                    VTERM_COLOR_IS_INDEXED(&got.bg) &&
                    got.bg.indexed.idx == terminalColor(want.background) &&
                    (got.attrs.blink != 0) == want.blink && !got.attrs.bold && !got.attrs.reverse;
        if (!same)
            return "cell " + std::to_string(i) + " (code " + std::to_string(want.character) + ")";
    }
    return {};
}

bool borderIs(const e2e::TerminalSession& session, int pcColor) {
    for (auto [row, column] : {std::pair{1, 81}, {25, 84}, {26, 1}, {27, 84}}) {
        VTermScreenCell cell = session.cell(row, column);
        if (!VTERM_COLOR_IS_INDEXED(&cell.bg) || cell.bg.indexed.idx != terminalColor(pcColor)) {
            return false;
        }
    }
    return true;
}

VTermPos cursorOf(const e2e::TerminalSession& session) {
    VTermPos cursor{};
    vterm_state_get_cursorpos(session.state(), &cursor);
    return cursor;
}

TEST(TerminalRenderer, ShowsEachFrameExactlyAndSendsOnlyWhatChanged) {
    e2e::TerminalSession session(drawFrames, Rows, Columns);

    ASSERT_TRUE(session.waitUntil([&] {
        return firstDifference(session, sampler()).empty() && borderIs(session, 9);
    })) << firstDifference(session, sampler());
    EXPECT_EQ(cursorOf(session).row, 2);
    EXPECT_EQ(cursorOf(session).col, 6);
    EXPECT_TRUE(session.cursorVisible);

    std::size_t before = session.output.size();
    session.type("n");
    ASSERT_TRUE(session.waitUntil([&] { return session.bells == 1; }));
    EXPECT_EQ(firstDifference(session, changed()), "");
    EXPECT_TRUE(borderIs(session, 9));
    EXPECT_EQ(cursorOf(session).row, 24);
    EXPECT_EQ(cursorOf(session).col, 79);
    EXPECT_FALSE(session.cursorVisible);
    // Three cells, the cursor and the bell: a few dozen bytes, never a repaint.
    EXPECT_LT(session.output.size() - before, 200u);

    session.type("n");
    ASSERT_TRUE(session.waitUntil([&] { return borderIs(session, 4); }));
    EXPECT_EQ(firstDifference(session, reBordered()), "");

    session.type("n");
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_FALSE(session.altScreen);
    EXPECT_TRUE(session.cursorVisible);
}

}  // namespace
