// The renderer across a stop: given back for the shell (main screen, the shell's key modes),
// then taken again, the last frame comes back exactly over whatever the shell left (its
// scroll region, its pen, its text), and the next frame, which scrolls the work area,
// comes out exactly too. The same without a give-back (after SIGSTOP): redraw() paints
// the last frame whole over a broadcast.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/display/terminal_renderer.h"
#include "platform/text/cp437.h"
#include "tests/e2e/terminal_session.h"

namespace {

using platform::FrameColumns;
using platform::FrameRows;
using platform::TerminalFrame;

constexpr int TerminalColorOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int terminalColor(int pcColor) {
    return TerminalColorOfPc[pcColor & 7] + (pcColor >= 8 ? 8 : 0);
}

// A title row, work rows numbered from `first`, a prompt row; the cursor in the last
// column of row 24, where a write would wrap.
TerminalFrame workFrame(int first) {
    TerminalFrame frame;
    for (int row = 0; row < FrameRows; ++row) {
        std::string text = row == 0    ? "TITLE"
                           : row == 24 ? "PROMPT"
                                       : "WORK ROW " + std::to_string(first + row - 1);
        text.resize(FrameColumns, ' ');
        for (int column = 0; column < FrameColumns; ++column) {
            const bool work = row > 0 && row < 24;
            frame.cells[static_cast<std::size_t>(row * FrameColumns + column)] = {
                static_cast<std::uint8_t>(text[static_cast<std::size_t>(column)]),
                static_cast<std::uint8_t>(work ? 7 : 0), static_cast<std::uint8_t>(work ? 1 : 7),
                false};
        }
    }
    frame.border = 1;
    frame.cursorRow = 24;
    frame.cursorColumn = 80;
    return frame;
}

void writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// What a shell or a broadcast leaves: a scroll region of its own, a red pen, text.
void scribble() {
    writeAll("\x1b[5;10r\x1b[31;1mshell text\r\n$ ls\r\nKORVEX.DAT\r\n$ ");
}

// A key, or a line while the terminal is the shell's.
bool nextStep() {
    char next[16];
    return read(STDIN_FILENO, next, sizeof next) > 0;
}

// In the child, a step at each byte typed.
int stopAndGoOn() {
    platform::TerminalRenderer renderer;
    renderer.draw(workFrame(1));
    if (!nextStep()) return 1;
    renderer.suspend();
    scribble();
    if (!nextStep()) return 1;
    renderer.resume();
    if (!nextStep()) return 1;
    renderer.draw(workFrame(2));  // the work area scrolled by a row
    if (!nextStep()) return 1;
    scribble();  // a broadcast over the console's screen
    renderer.redraw();
    if (!nextStep()) return 1;
    return 0;
}

std::string firstDifference(const e2e::TerminalSession& session, const TerminalFrame& frame) {
    for (int i = 0; i < FrameRows * FrameColumns; ++i) {
        const platform::TerminalCell& want = frame.cells[static_cast<std::size_t>(i)];
        const VTermScreenCell got = session.cell(i / FrameColumns + 1, i % FrameColumns + 1);
        const uint32_t glyph = got.chars[0] == 0 ? U' ' : got.chars[0];
        const bool same = glyph == platform::cp437ToUnicode(want.character) &&
                          VTERM_COLOR_IS_INDEXED(&got.fg) &&
                          got.fg.indexed.idx == terminalColor(want.foreground) &&
                          VTERM_COLOR_IS_INDEXED(&got.bg) &&
                          got.bg.indexed.idx == terminalColor(want.background) && !got.attrs.bold;
        if (!same)
            return "row " + std::to_string(i / FrameColumns + 1) + ", column " +
                   std::to_string(i % FrameColumns + 1);
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(session.state(), &cursor);
    if (cursor.row != frame.cursorRow - 1 || cursor.col != frame.cursorColumn - 1)
        return "the cursor";
    return {};
}

TEST(TerminalRendererAcrossAStop, GivesTheTerminalBackAndShowsTheFramesExactlyAfter) {
    e2e::TerminalSession session(stopAndGoOn, 25, 80);
    ASSERT_TRUE(session.waitUntil([&] { return firstDifference(session, workFrame(1)).empty(); }))
        << firstDifference(session, workFrame(1));

    session.type("n");
    ASSERT_TRUE(session.waitForText("KORVEX.DAT"));
    EXPECT_FALSE(session.altScreen);
    EXPECT_TRUE(session.modes().c_lflag & ICANON) << "the shell's modes back";

    session.type("n\n");
    EXPECT_TRUE(session.waitUntil([&] { return firstDifference(session, workFrame(1)).empty(); }))
        << "taken again: " << firstDifference(session, workFrame(1));
    EXPECT_TRUE(session.altScreen);
    EXPECT_FALSE(session.modes().c_lflag & ICANON) << "the keys raw again";

    session.type("n");
    EXPECT_TRUE(session.waitUntil([&] { return firstDifference(session, workFrame(2)).empty(); }))
        << "scrolled after: " << firstDifference(session, workFrame(2));

    // The screen looks the same before and after: the broadcast and the whole frame drawn
    // again over it must have come.
    const std::size_t before = session.output.size();
    session.type("n");
    EXPECT_TRUE(session.waitUntil([&] {
        const std::size_t broadcast = session.output.find("shell text", before);
        return broadcast != std::string::npos &&
               session.output.find("WORK ROW 2", broadcast) != std::string::npos &&
               firstDifference(session, workFrame(2)).empty();
    })) << "drawn again over a broadcast: "
        << firstDifference(session, workFrame(2));
    session.type("n");
    EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
