// The renderer in a pseudo-terminal, read back through libvterm: every frame shows
// exactly, a frame after it sends only what changed, the bells of a frame ring a handful
// at most, the terminal is given back in its plain character set, a resize draws the frame
// and the border again; and on a terminal that moves on from the last column at once,
// what it sent shows the frames on a terminal of that kind with nothing scrolled: autowrap
// switched off while the screen is the renderer's where the entry can, else the last cell
// written by inserting.
#include "platform/display/terminal_renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/looks.h"
#include "platform/display/terminal_caps.h"
#include "platform/text/cp437.h"
#include "tests/e2e/terminal_session.h"
#include "tests/platform/display/painted_frames.h"
#include "tests/support/fake_platform.h"
#include "tests/support/recording_terminal.h"

namespace {

using paintertest::sampler;
using paintertest::Scene;
using platform::ColorDepth;
using platform::FrameColumns;
using platform::FrameRows;
using platform::TerminalCaps;
using platform::TerminalCell;
using platform::TerminalFrame;

constexpr int Rows = 27, Columns = 84;  // room beyond the PC screen for the border
// The terminal's colour numbers of PC colours 0-7.
constexpr int TerminalColorOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int terminalColor(int pcColor) {
    return TerminalColorOfPc[pcColor & 7] + (pcColor >= 8 ? 8 : 0);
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

// In the child: frames of 3 bells, of 100 more, then of none.
int ringBells() {
    platform::TerminalRenderer renderer;
    TerminalFrame frame = sampler();
    for (std::uint64_t bells : {3, 103, 103}) {
        frame.bellCount = bells;
        renderer.draw(frame);
        char next = 0;
        if (read(STDIN_FILENO, &next, 1) != 1) return 1;
    }
    return 0;
}

TEST(TerminalRenderer, RingsEachBellSinceTheLastFrameAHandfulAtMost) {
    e2e::TerminalSession session(ringBells, Rows, Columns);
    ASSERT_TRUE(session.waitUntil([&] { return session.bells == 3; })) << session.bells;
    session.type("n");
    ASSERT_TRUE(session.waitUntil([&] { return session.bells > 3; }));
    session.type("nn");
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(session.bells, 3 + 5);
}

// In the child, outside a UTF-8 locale on a terminal whose sgr0 leaves the alternate
// character set on (compiled in the current directory): a frame of lines alone, the
// terminal given back, then a shell's text.
int giveBackAfterLines() {
    setenv("LC_ALL", "C", 1);
    setenv("TERM", "vt220-keeps-graphics", 1);
    setenv("TERMINFO", (std::filesystem::current_path() / "terminfo").c_str(), 1);
    {
        platform::TerminalRenderer renderer;
        TerminalFrame frame;
        for (platform::TerminalCell& cell : frame.cells) cell = {0xC4, 7, 1, false};
        renderer.draw(frame);
    }
    const std::string shell = "lqkx";
    return write(STDOUT_FILENO, shell.data(), shell.size()) == 4 ? 0 : 1;
}

TEST(TerminalRenderer, GivesTheTerminalBackInItsPlainCharacterSet) {
    support::TempDirectory directory;
    // vt220's entry without the ESC ( B of its sgr0, in a terminfo directory of its own.
    const std::string compile = R"cmd(infocmp vt220 | sed -e 's/sgr0=\\E\[m\\E(B,/sgr0=\\E[m,/' \
        -e 's/^vt220|[^,]*,/vt220-keeps-graphics|vt220 whose sgr0 keeps the graphics set,/' \
        | tic -o terminfo - && infocmp -A terminfo vt220-keeps-graphics | grep -q 'sgr0=\\E\[m,')cmd";
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
    e2e::TerminalSession session(giveBackAfterLines, 25, 80);
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_NE(session.output.find("\x1b(0"), std::string::npos) << "no line in the alternate set";
    EXPECT_EQ(session.row(1), "lqkx") << session.screenText();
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

bool colorIs(const VTermColor& color, int want, bool foreground) {
    if (want < 0)
        return foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color);
    return VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx == want;
}

bool looksAs(const VTermScreenCell& got, const platform::Look& want) {
    return colorIs(got.fg, want.foreground, true) && colorIs(got.bg, want.background, false) &&
           (got.attrs.bold != 0) == ((want.attributes & platform::LookBold) != 0) &&
           (got.attrs.blink != 0) == ((want.attributes & platform::LookBlink) != 0) &&
           (got.attrs.reverse != 0) == ((want.attributes & platform::LookReverse) != 0);
}

// The renderer itself after the terminal grew: the whole screen again, the new border too.
int drawAcrossAResize() {
    platform::TerminalRenderer renderer;
    Scene scene;
    renderer.draw(scene.frame());
    char next = 0;
    if (read(STDIN_FILENO, &next, 1) != 1) return 1;
    renderer.resize();
    scene.scroll(2, 24, 2);
    renderer.draw(scene.frame());
    if (read(STDIN_FILENO, &next, 1) != 1) return 1;
    return 0;
}

TEST(TerminalRenderer, AfterAResizeShowsTheFrameAndTheBorderExactly) {
    e2e::TerminalSession session(drawAcrossAResize, 25, 80);
    Scene scene;
    const auto exact = [&](const TerminalFrame& frame, int rows, int columns) {
        for (int row = 1; row <= rows; ++row) {
            for (int column = 1; column <= columns; ++column) {
                const VTermScreenCell got = session.cell(row, column);
                if (row > FrameRows || column > FrameColumns) {
                    if (!colorIs(got.bg,
                                 platform::borderLook(ColorDepth::Sixteen, frame.border).background,
                                 false))
                        return false;
                    continue;
                }
                const TerminalCell& want =
                    frame.cells[static_cast<std::size_t>((row - 1) * FrameColumns + column - 1)];
                const char32_t glyph = got.chars[0] == 0 ? U' ' : got.chars[0];
                if (glyph != platform::cp437ToUnicode(want.character) ||
                    !looksAs(got, platform::cellLook(ColorDepth::Sixteen, want)))
                    return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(session.waitUntil([&] { return exact(scene.frame(), 25, 80); }));
    session.resize(30, 90);
    session.type("n");
    scene.scroll(2, 24, 2);
    EXPECT_TRUE(session.waitUntil([&] { return exact(scene.frame(), 30, 90); }));
    session.type("n");
    EXPECT_EQ(session.waitForExit(), 0);
}

// An entry of this machine compiled again, in the current directory's terminfo, without
// some of its capabilities and under a name of its own.
void compileWithout(const std::string& base, const std::string& name,
                    const std::vector<std::string>& removed) {
    std::string command = "infocmp -1 " + base + " | grep -v -E '^\\s(";
    for (std::size_t i = 0; i < removed.size(); ++i) command += (i ? "|" : "") + removed[i];
    command += ")(=.*)?,$' | sed -e 's/^" + base + "|[^,]*,/" + name + "|" + base +
               " without some capabilities,/' | tic -o terminfo - && infocmp -A terminfo " + name +
               " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The caps of an entry compiled in the current directory's terminfo.
TerminalCaps compiledCaps(const std::string& name) {
    const char* before = std::getenv("TERMINFO");
    const std::optional<std::string> kept =
        before ? std::optional<std::string>(before) : std::nullopt;
    setenv("TERMINFO", (std::filesystem::current_path() / "terminfo").c_str(), 1);
    TerminalCaps caps;
    EXPECT_TRUE(platform::loadTerminalCaps(name.c_str(), caps)) << name;
    if (kept) {
        setenv("TERMINFO", kept->c_str(), 1);
    } else {
        unsetenv("TERMINFO");
    }
    return caps;
}

// The frames of the renderer on a terminal that wraps at once: a whole one; the work area
// scrolled, its new bottom row written to the last column, and the screen's last cell
// changed.
Scene wrapScene(int frame) {
    Scene scene;
    if (frame == 1) {
        scene.scroll(2, 24, 1);
        scene.edit(25, 80, {'!', 12, 2, true});
    }
    return scene;
}

TEST(TerminalRenderer, OnATerminalThatWrapsAtOnceWritesTheLastColumnsWithoutAScroll) {
    struct Case {
        const char* name;
        std::vector<std::string> removed;
        bool autowrapOff;  // the entry can switch autowrap off
    };
    const Case cases[] = {
        {"xterm-wraps-at-once", {"xenl"}, true},
        {"xterm-wraps-at-once-always", {"xenl", "rmam", "smam"}, false},
    };
    support::TempDirectory directory;
    for (const Case& c : cases) {
        compileWithout("xterm-256color", c.name, c.removed);
        const TerminalCaps caps = compiledCaps(c.name);
        ASSERT_TRUE(caps.autoMargins && !caps.wrapGlitch) << c.name;
        ASSERT_EQ(!caps.autowrapOff.empty(), c.autowrapOff) << c.name;
        for (const int columns : {80, 84}) {
            e2e::TerminalSession session(
                [&] {
                    setenv("TERM", c.name, 1);
                    setenv("TERMINFO", (std::filesystem::current_path() / "terminfo").c_str(), 1);
                    platform::TerminalRenderer renderer;
                    for (int frame = 0; frame < 2; ++frame) {
                        renderer.draw(wrapScene(frame).frame());
                        char next = 0;
                        if (read(STDIN_FILENO, &next, 1) != 1) return 1;
                    }
                    return 0;
                },
                25, columns);
            for (int frame = 0; frame < 2; ++frame) {
                const TerminalFrame wanted = wrapScene(frame).frame();
                // The whole frame has come once the border beyond it and the cursor have.
                const bool drawn = session.waitUntil([&] {
                    const VTermScreenCell border = session.cell(25, columns);
                    return firstDifference(session, wanted).empty() &&
                           cursorOf(session).row == wanted.cursorRow - 1 &&
                           cursorOf(session).col == wanted.cursorColumn - 1 &&
                           (columns == FrameColumns ||
                            colorIs(border.bg, terminalColor(wanted.border), false));
                });
                support::RecordingTerminal shown(25, columns, support::kindOf(caps));
                shown.feed(session.output);
                EXPECT_EQ(paintertest::differenceFrom(shown, wanted, caps), "")
                    << c.name << ", " << columns << " columns: frame " << frame;
                ASSERT_TRUE(drawn) << c.name << ": frame " << frame << "\n" << session.screenText();
                session.type("n");
            }
            EXPECT_EQ(session.waitForExit(), 0);
            // Autowrap off for the screen's time, on again at the end; left alone where the
            // entry cannot switch it.
            const std::size_t off = session.output.find("\x1b[?7l");
            const std::size_t on = session.output.rfind("\x1b[?7h");
            if (c.autowrapOff) {
                EXPECT_NE(off, std::string::npos) << c.name;
                EXPECT_TRUE(on != std::string::npos && on > off) << c.name;
            } else {
                EXPECT_EQ(off, std::string::npos) << c.name;
                EXPECT_EQ(on, std::string::npos) << c.name;
            }
        }
    }
}

// The size notice on a terminal too small, whose last row's text reaches the last column
// (a word longer than a row is cut at the row's width): on a terminal that wraps at once
// and cannot switch that off, its last cell stays blank, so that the notice does not
// scroll away.
TEST(TerminalRenderer, TheSizeNoticeLeavesTheLastCellOfATerminalThatWrapsAtOnce) {
    support::TempDirectory directory;
    const std::string name = "xterm-wraps-at-once-always";
    compileWithout("xterm-256color", name, {"xenl", "rmam", "smam"});
    const TerminalCaps caps = compiledCaps(name);
    ASSERT_TRUE(caps.lastCellScrolls());
    e2e::TerminalSession session(
        [&] {
            setenv("TERM", name.c_str(), 1);
            setenv("TERMINFO", (std::filesystem::current_path() / "terminfo").c_str(), 1);
            platform::TerminalRenderer renderer;
            renderer.draw(sampler());
            char next = 0;
            return read(STDIN_FILENO, &next, 1) == 1 ? 0 : 1;
        },
        2, 3);
    ASSERT_TRUE(session.waitUntil([&] { return !session.cursorVisible; })) << session.screenText();
    support::RecordingTerminal shown(2, 3, support::kindOf(caps));
    shown.feed(session.output);
    EXPECT_EQ(shown.faults(), std::vector<std::string>{});
    std::u32string rows;
    for (int row = 1; row <= 2; ++row)
        for (int column = 1; column <= 3; ++column) rows += shown.cell(row, column).glyph;
    EXPECT_EQ(rows, U"KORVE ");
    session.type("n");
    EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
