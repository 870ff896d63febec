// The frame painter's round trip: the bytes it sends for each frame, fed into a terminal
// of the kind each terminal type is (tests/support/recording_terminal: without back-colour
// erase its erases leave its own colours, with autowrap that moves on at once a character
// in the last column wraps and may scroll, without msgr a move in attributes is a fault),
// must show exactly the frame, and nothing may happen there that the painter did not mean.
// On terminal types that scroll in different ways or not at all, in a UTF-8 locale
// and outside one: scrolls of the work area and of other bands, the last cell of the
// screen, borders, frames at random, and the frames of terminal mode as replies arrive
// while the operator types. Outside a UTF-8 locale no frame holds a byte above 127.
#include "platform/display/frame_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/keys.h"
#include "core/system.h"
#include "platform/display/glyph_set.h"
#include "platform/display/terminal_caps.h"
#include "terminal/terminal_mode.h"
#include "tests/platform/display/painted_frames.h"
#include "tests/support/fake_platform.h"
#include "tests/support/mode_session.h"
#include "tests/support/recording_terminal.h"

namespace {

using paintertest::differenceFrom;
using paintertest::sampler;
using paintertest::Scene;
using platform::ColorDepth;
using platform::FrameColumns;
using platform::FramePainter;
using platform::FrameRows;
using platform::Look;
using platform::TerminalCaps;
using platform::TerminalCell;
using platform::TerminalFrame;
using support::RecordingTerminal;

constexpr int Rows = 27, Columns = 84;  // room beyond the PC screen for the border

struct TerminalType {
    const char* label;
    const char* term;
    std::function<void(TerminalCaps&)> change;  // a terminal the entry does not describe
};

TerminalCaps capsOf(const TerminalType& type) {
    TerminalCaps caps;
    EXPECT_TRUE(platform::loadTerminalCaps(type.term, caps)) << type.term;
    if (type.change) type.change(caps);
    return caps;
}

void outsideUtf8(TerminalCaps& caps) {
    caps.characters = platform::characterSetFor(false, caps);
}

// The terminal types: the painter and the terminal it paints on take the same caps, the
// terminal only the flags of the kind it is (support::kindOf).
const std::vector<TerminalType>& terminalTypes() {
    static const std::vector<TerminalType> types = {
        {"xterm-256color: scroll region, back-colour erase, 16 colours", "xterm-256color", {}},
        {"xterm: 8 colours, bright as bold", "xterm", {}},
        {"ansi: no scroll region (lines deleted and inserted), no back-colour erase, the last "
         "cell wraps at once",
         "ansi",
         {}},
        {"vt100: no colours", "vt100", {}},
        {"no scroll region and no line insertion: rows redrawn", "xterm-256color",
         [](TerminalCaps& caps) {
             caps.scrollRegion.clear();
             caps.insertLine.clear();
             caps.insertLines.clear();
         }},
        {"no back-colour erase: erased cells in the terminal's own colours", "xterm-256color",
         [](TerminalCaps& caps) { caps.eraseInColor = false; }},
        {"the last cell wraps at once and autowrap stays on: a scroll region's bottom row too",
         "xterm-256color",
         [](TerminalCaps& caps) {
             caps.wrapGlitch = false;
             caps.autowrapOff.clear();
         }},
        {"the last cell wraps at once, inserted in insert mode", "xterm-256color",
         [](TerminalCaps& caps) {
             caps.wrapGlitch = false;
             caps.autowrapOff.clear();
             caps.insertCharacter.clear();
             caps.insertCharacters.clear();
         }},
        {"vt100 without msgr: attributes off before each move", "vt100",
         [](TerminalCaps& caps) { caps.moveInAttributes = false; }},
        {"xterm without msgr: bright as bold, off before each move", "xterm",
         [](TerminalCaps& caps) { caps.moveInAttributes = false; }},
        {"vt220 wrapping at once and without msgr: the last cells inserted, "
         "attributes off before each move",
         "vt220",
         [](TerminalCaps& caps) {
             caps.wrapGlitch = false;
             caps.autowrapOff.clear();
             caps.moveInAttributes = false;
         }},
        // Outside a UTF-8 locale.
        {"xterm-256color, C locale: the graphics set designated in and out, ended by sgr0",
         "xterm-256color", outsideUtf8},
        {"vt100, C locale: the graphics set shifted in and out, no colours", "vt100", outsideUtf8},
        {"vt220, C locale: no colours", "vt220", outsideUtf8},
        {"linux, C locale: arrows and blocks in the graphics set too", "linux", outsideUtf8},
        {"screen, C locale", "screen", outsideUtf8},
        {"ansi, C locale: ASCII alone", "ansi", outsideUtf8},
        {"xterm-256color, C locale, an sgr0 that leaves the graphics set on", "xterm-256color",
         [](TerminalCaps& caps) {
             outsideUtf8(caps);
             caps.attributesOff = "\x1b[m";
         }},
    };
    return types;
}

std::vector<const TerminalType*> typesOutsideUtf8() {
    std::vector<const TerminalType*> types;
    for (const TerminalType& type : terminalTypes()) {
        if (capsOf(type).characters != platform::CharacterSet::Utf8) types.push_back(&type);
    }
    return types;
}

std::string byteAbove127(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) > 127)
            return "byte " + std::to_string(static_cast<unsigned char>(bytes[i])) + " at " +
                   std::to_string(i);
    }
    return {};
}

// A painter and the terminal it paints on, of one type and size.
struct RoundTrip {
    RoundTrip(const TerminalType& type, int rows, int columns)
        : painter(capsOf(type)), shown(rows, columns, support::kindOf(painter.caps())) {
        painter.resize(rows, columns);
    }

    // The frame painted; what the terminal then shows otherwise, or empty.
    std::string paint(const TerminalFrame& frame) {
        bytes.clear();
        painter.paint(frame, bytes);
        shown.feed(bytes);
        return differenceFrom(shown, frame, painter.caps());
    }

    FramePainter painter;
    RecordingTerminal shown;
    std::string bytes;  // of the last frame
};

struct Step {
    const char* label;
    std::function<void(Scene&)> change;
};

const std::vector<Step>& steps() {
    static const std::vector<Step> list = {
        {"first frame", [](Scene&) {}},
        {"the work area up one row", [](Scene& s) { s.scroll(2, 24, 1); }},
        {"the work area up three rows", [](Scene& s) { s.scroll(2, 24, 3); }},
        {"rows 1-24 up one row (after a page change)", [](Scene& s) { s.scroll(1, 24, 1); }},
        {"rows 5-12 up two rows", [](Scene& s) { s.scroll(5, 12, 2); }},
        {"the work area up one row while the operator's row changes",
         [](Scene& s) {
             s.scroll(2, 24, 1);
             s.edit(24, 5, {'X', 15, 1, false});
             s.cursorColumn = 6;
         }},
        {"the work area up by all but one row", [](Scene& s) { s.scroll(2, 24, 22); }},
        {"the screen's last cell and its neighbour",
         [](Scene& s) {
             s.edit(25, 80, {'Z', 12, 2, true});
             s.edit(25, 79, {'Y', 3, 5, false});
         }},
        {"the screen's last cell alone, reverse on a terminal without colours",
         [](Scene& s) {
             s.edit(25, 80, {'W', 0, 7, false});
         }},
        {"another border colour, the cursor hidden",
         [](Scene& s) {
             s.border = 12;
             s.cursorVisible = false;
         }},
        {"blank rows scrolled in",
         [](Scene& s) {
             s.scroll(2, 24, 4);
             for (int row = 21; row <= 24; ++row) s.lines[static_cast<std::size_t>(row - 1)] = 0;
             s.cursorVisible = true;
         }},
    };
    return list;
}

struct Size {
    int rows, columns;
};

TEST(FramePainterRoundTrip, EveryTerminalTypeShowsEveryFrameExactly) {
    for (const TerminalType& type : terminalTypes()) {
        for (Size size : {Size{25, 80}, Size{27, 84}}) {
            RoundTrip trip(type, size.rows, size.columns);
            Scene scene;
            for (const Step& step : steps()) {
                step.change(scene);
                EXPECT_EQ(trip.paint(scene.frame()), "") << type.label << ", " << size.rows << " x "
                                                         << size.columns << ": " << step.label;
            }
        }
    }
}

// Frames the fixed steps do not think of: from a few seeds, bands of rows moved up or down
// by a few, runs of cells rewritten (text, block glyphs, colours, blinking, the last
// column), rows blanked, the border and the cursor changed, and now and then a frame
// that repeats the last. Every frame must come out exactly on every terminal type.
TerminalFrame randomNext(TerminalFrame frame, std::mt19937& random) {
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    auto randomCell = [&] {
        return TerminalCell{static_cast<std::uint8_t>(pick(0, 255)),
                            static_cast<std::uint8_t>(pick(0, 15)),
                            static_cast<std::uint8_t>(pick(0, 7)), pick(0, 5) == 0};
    };
    auto at = [&](int row, int column) -> TerminalCell& {
        return frame.cells[static_cast<std::size_t>((row - 1) * FrameColumns + column - 1)];
    };
    switch (pick(0, 5)) {
        case 0:
        case 1: {  // a band moved, mostly the work area up
            const bool workArea = pick(0, 2) > 0;
            const int top = workArea ? 2 : pick(1, FrameRows - 1);
            const int bottom = workArea ? 24 : pick(top + 1, FrameRows);
            const int count = std::min(pick(1, 3), bottom - top);
            const bool up = pick(0, 3) > 0;
            std::array<TerminalCell, FrameColumns> blank;
            blank.fill(TerminalCell{' ', 7, static_cast<std::uint8_t>(pick(0, 7)), false});
            for (int step = 0; step < count; ++step) {
                for (int row = up ? top : bottom; up ? row < bottom : row > top; row += up ? 1 : -1)
                    for (int column = 1; column <= FrameColumns; ++column)
                        at(row, column) = at(up ? row + 1 : row - 1, column);
                for (int column = 1; column <= FrameColumns; ++column)
                    at(up ? bottom : top, column) = blank[static_cast<std::size_t>(column - 1)];
            }
            break;
        }
        case 2:  // a blank row
            for (int column = 1, row = pick(1, FrameRows); column <= FrameColumns; ++column)
                at(row, column) = {' ', 7, 1, false};
            break;
        default: {  // a run of cells, sometimes up to the last column
            const int row = pick(1, FrameRows);
            const int first = pick(1, FrameColumns);
            const int last = pick(0, 3) == 0 ? FrameColumns : pick(first, FrameColumns);
            const TerminalCell ink = randomCell();
            for (int column = first; column <= last; ++column) {
                at(row, column) = pick(0, 3) == 0 ? randomCell() : ink;
                at(row, column).character = static_cast<std::uint8_t>(pick(32, 126));
            }
            break;
        }
    }
    if (pick(0, 9) == 0) frame.border = pick(0, 15);
    if (pick(0, 2) == 0) {
        frame.cursorRow = pick(1, FrameRows);
        frame.cursorColumn = pick(1, FrameColumns);
        frame.cursorVisible = pick(0, 4) > 0;
    }
    return frame;
}

TEST(FramePainterRoundTrip, RandomFramesComeOutExactlyOnEveryTerminalType) {
    for (const TerminalType& type : terminalTypes()) {
        for (unsigned seed = 1; seed <= 8; ++seed) {
            // The PC screen alone, and with room for the border.
            const Size size = seed % 2 == 0 ? Size{FrameRows, FrameColumns} : Size{Rows, Columns};
            std::mt19937 random(seed);
            RoundTrip trip(type, size.rows, size.columns);
            TerminalFrame frame = sampler();
            for (int step = 0; step < 150; ++step) {
                if (step > 0 && random() % 8 != 0) frame = randomNext(frame, random);
                const std::string difference = trip.paint(frame);
                EXPECT_EQ(difference, "") << type.label << ", seed " << seed << ", step " << step;
                if (!difference.empty()) break;  // what follows would differ because of it
            }
        }
    }
}

// Outside a UTF-8 locale a byte above 127 would be a C1 control: every code, in every
// cell, on every terminal type, and frames at random, in ASCII and the alternate set only.
TEST(FramePainterRoundTrip, NoFrameOutsideAUtf8LocaleHoldsAByteAbove127) {
    for (const TerminalType* type : typesOutsideUtf8()) {
        RoundTrip trip(*type, Rows, Columns);
        std::mt19937 random(7);
        std::string failure;
        const auto paint = [&](const TerminalFrame& frame, const std::string& what) {
            const std::string difference = trip.paint(frame);
            if (failure.empty()) failure = byteAbove127(trip.bytes);
            if (failure.empty()) failure = difference;
            if (!failure.empty()) failure = what + ": " + failure;
        };
        for (int code = 0; code < 256 && failure.empty(); ++code) {
            TerminalFrame frame = sampler();
            for (TerminalCell& cell : frame.cells) cell.character = static_cast<std::uint8_t>(code);
            paint(frame, "every cell code " + std::to_string(code));
        }
        TerminalFrame frame = sampler();
        for (int step = 0; step < 200 && failure.empty(); ++step) {
            frame = randomNext(frame, random);
            paint(frame, "random frame " + std::to_string(step));
        }
        EXPECT_EQ(failure, "") << type->label;
    }
}

// The terminal scrolls: one row of replies costs a scroll and that row, not the rows it
// moved; a blank row that comes in costs the scroll alone where the terminal blanks it in
// its colours. A terminal with neither a scroll region nor line insertion redraws them.
TEST(FramePainterRoundTrip, AScrolledWorkAreaCostsTheNewRowNotARepaint) {
    struct Case {
        const char* what;
        std::size_t type;  // in terminalTypes()
        bool blankComesIn;
        std::size_t atLeast, atMost;  // bytes of the frame after the scroll
    };
    const Case cases[] = {
        {"a row of replies", 0, false, 0, 200},
        {"a row of replies", 2, false, 0, 200},
        {"a row of replies, no way to scroll: rows redrawn", 4, false, 1000, 100000},
        {"a blank row, fewer bytes than its cells", 0, true, 0, FrameColumns - 1},
    };
    for (const Case& c : cases) {
        const TerminalType& type = terminalTypes()[c.type];
        FramePainter painter(capsOf(type));
        Scene scene;
        std::string bytes;
        painter.paint(scene.frame(), bytes);
        bytes.clear();
        scene.scroll(2, 24, 1);
        if (c.blankComesIn) scene.lines[23] = 0;
        painter.paint(scene.frame(), bytes);
        EXPECT_GE(bytes.size(), c.atLeast) << type.label << ": " << c.what;
        EXPECT_LE(bytes.size(), c.atMost) << type.label << ": " << c.what;
        bytes.clear();
        painter.paint(scene.frame(), bytes);
        EXPECT_EQ(bytes, "") << type.label << ": nothing changed, nothing is sent";
    }
}

// Terminal mode as an operator meets it: replies of several lines, some longer than the
// pane, arriving between the keys of an instruction and after it; the work area scrolls
// under the operator's typing. Every frame the system presents must come out exactly.
TEST(FramePainterRoundTrip, TheFramesOfTerminalModeWhileRepliesArriveAsTheOperatorTypes) {
    for (Size size : {Size{25, 80}, Size{27, 84}}) {
        support::ModeSession session;
        support::FakePlatform& platform = session.platform;
        session.system.terminal.terminalCursor = {20, 1};
        RoundTrip trip(terminalTypes()[0], size.rows, size.columns);
        int frames = 0;
        std::string failures;
        platform.onFrame = [&](const TerminalFrame& frame) {
            const std::string difference = trip.paint(frame);
            if (!difference.empty() && failures.empty())
                failures = "frame " + std::to_string(frames) + ": " + difference;
            ++frames;
        };
        const std::string longReply(70, 'R');
        platform.controller.reply = [&](const std::string& instruction) {
            return instruction + " DONE\r\n" + longReply + "\r\nOK\r\n";
        };
        platform.type("mo");
        platform.then([&] { platform.controller.say("POSITION 1\r\nPOSITION 2\r\n"); });
        platform.type("ve 1");
        platform.then([&] { platform.controller.say(longReply + "\r\n" + longReply); });
        platform.type("0\r");
        for (int i = 0; i < 12; ++i) {
            platform.then(
                [&, i] { platform.controller.say("LINE " + std::to_string(i) + "\r\n"); });
            platform.type(i % 2 == 0 ? "x" : "\r");
        }
        platform.press(core::KeyEscape);
        EXPECT_TRUE(session.run(terminal::terminalMode));
        EXPECT_GT(frames, 20);
        EXPECT_EQ(failures, "") << size.rows << " x " << size.columns;
    }
}

}  // namespace
