// The renderer's round trip: frames drawn through it, read back through a terminal
// emulator, must show exactly the frame, and a frame after it must send only what
// changed. Through a pseudo-terminal with the renderer itself (a resize and the bells
// included), and in this process with the painter on terminal types that scroll in
// different ways or not at all, in a UTF-8 locale and outside one: scrolls of the work area
// and of other bands, the last cell of the screen, borders, and the frames of terminal
// mode as replies arrive while the operator types. Outside a UTF-8 locale no frame holds a
// byte above 127.
#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/keys.h"
#include "core/system.h"
#include "platform/cp437.h"
#include "platform/frame_painter.h"
#include "platform/glyph_set.h"
#include "platform/terminal_caps.h"
#include "terminal/terminal_mode.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/fake_platform.h"
#include "tests/support/mode_session.h"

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

}  // namespace

namespace {

using platform::ColorDepth;
using platform::FramePainter;
using platform::Look;
using platform::TerminalCaps;
using platform::TerminalCell;

// A terminal emulator in this process: what the painter sends goes straight in.
class Emulator {
public:
    Emulator(int rows, int columns) : rows_(rows), columns_(columns) {
        terminal_ = vterm_new(rows, columns);
        vterm_set_utf8(terminal_, 1);
        screen_ = vterm_obtain_screen(terminal_);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(terminal_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(const std::string& bytes) {
        vterm_input_write(terminal_, bytes.data(), bytes.size());
    }
    void resize(int rows, int columns) {
        rows_ = rows;
        columns_ = columns;
        vterm_set_size(terminal_, rows, columns);
    }
    VTermScreenCell cell(int row, int column) const {  // from 1
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
        return c;
    }
    VTermPos cursor() const {
        VTermPos position{};
        vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
        return position;
    }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

private:
    int rows_, columns_;
    VTerm* terminal_ = nullptr;
    VTermScreen* screen_ = nullptr;
};

// What a VT100 shows for a byte in its graphics set, as the emulator draws it; the bytes
// outside 0x60-0x7E show as themselves.
char32_t vt100Graphics(char byte) {
    static constexpr char32_t Shown[31] = {
        0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B, 0x2518,
        0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524,
        0x2534, 0x252C, 0x2502, 0x2A7D, 0x2A7E, 0x03C0, 0x2260, 0x00A3, 0x00B7};
    return byte >= 0x60 && byte <= 0x7E ? Shown[byte - 0x60] : static_cast<char32_t>(byte);
}

// The glyph a code shows on a terminal of these caps: its Unicode glyph in a UTF-8 locale;
// else its byte, in the graphics set where the glyph is drawn in the alternate set.
class ShownGlyphs {
public:
    explicit ShownGlyphs(const TerminalCaps& caps)
        : utf8_(caps.characters == platform::CharacterSet::Utf8),
          table_(platform::glyphTable(caps)) {}
    char32_t operator()(std::uint8_t code) const {
        if (utf8_) return platform::cp437ToUnicode(code);
        const platform::Glyph& glyph = table_[code];
        return glyph.alternate ? vt100Graphics(glyph.bytes[0])
                               : static_cast<char32_t>(glyph.bytes[0]);
    }

private:
    bool utf8_;
    platform::GlyphTable table_;
};

bool colorIs(const VTermColor& color, int want, bool foreground) {
    if (want < 0)
        return foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color);
    return VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx == want;
}

bool looksAs(const VTermScreenCell& got, const Look& want) {
    return colorIs(got.fg, want.foreground, true) && colorIs(got.bg, want.background, false) &&
           (got.attrs.bold != 0) == ((want.attributes & platform::LookBold) != 0) &&
           (got.attrs.blink != 0) == ((want.attributes & platform::LookBlink) != 0) &&
           (got.attrs.reverse != 0) == ((want.attributes & platform::LookReverse) != 0);
}

// The first place where the emulator shows otherwise than the frame (cells, border,
// visible cursor), or empty.
std::string differenceFrom(const Emulator& shown, const TerminalFrame& frame,
                           const TerminalCaps& caps) {
    const ColorDepth depth = caps.depth;
    const ShownGlyphs glyphOf(caps);
    for (int row = 1; row <= shown.rows(); ++row) {
        for (int column = 1; column <= shown.columns(); ++column) {
            const VTermScreenCell got = shown.cell(row, column);
            const char32_t glyph = got.chars[0] == 0 ? U' ' : got.chars[0];
            const std::string place = std::to_string(row) + "," + std::to_string(column);
            if (row > FrameRows || column > FrameColumns) {
                const Look border = platform::borderLook(depth, frame.border);
                // A blank's foreground cannot be seen; its background and reverse can.
                if (glyph != U' ' || !colorIs(got.bg, border.background, false) ||
                    (got.attrs.reverse != 0) != ((border.attributes & platform::LookReverse) != 0))
                    return "border at " + place;
                continue;
            }
            const TerminalCell& want =
                frame.cells[static_cast<std::size_t>((row - 1) * FrameColumns + column - 1)];
            if (glyph != glyphOf(want.character) || !looksAs(got, platform::cellLook(depth, want)))
                return "cell " + place + " (code " + std::to_string(want.character) + ")";
        }
    }
    if (frame.cursorVisible) {
        const VTermPos cursor = shown.cursor();
        if (cursor.row != frame.cursorRow - 1 || cursor.col != frame.cursorColumn - 1)
            return "cursor at " + std::to_string(cursor.row + 1) + "," +
                   std::to_string(cursor.col + 1);
    }
    return {};
}

// A picture of numbered rows: row content "line n" whose text, colours, bright and
// blinking cells all follow from n, so that a row moved up is told from one redrawn.
// Line 0 is a blank row in the work area's colours.
struct Scene {
    std::array<int, FrameRows> lines{};
    int border = 1;
    int cursorRow = 24, cursorColumn = 5;
    bool cursorVisible = true;
    std::vector<std::pair<int, TerminalCell>> edits;  // cell index, cell: over the rows
    int nextLine = 1;

    Scene() {
        for (int& line : lines) line = nextLine++;
    }

    // The rows top..bottom (from 1) move up `count`; new lines come in at the bottom.
    void scroll(int top, int bottom, int count) {
        for (int row = top; row <= bottom; ++row) {
            const int from = row + count;
            lines[static_cast<std::size_t>(row - 1)] =
                from <= bottom ? lines[static_cast<std::size_t>(from - 1)] : nextLine++;
        }
        edits.clear();
    }

    void edit(int row, int column, TerminalCell cell) {
        edits.emplace_back((row - 1) * FrameColumns + column - 1, cell);
    }

    TerminalFrame frame() const {
        TerminalFrame frame;
        for (int row = 1; row <= FrameRows; ++row) {
            const int line = lines[static_cast<std::size_t>(row - 1)];
            TerminalCell* cells = frame.cells.data() + (row - 1) * FrameColumns;
            const auto foreground = static_cast<std::uint8_t>(line == 0 ? 7 : line % 16);
            const auto background = static_cast<std::uint8_t>(line == 0 ? 1 : line / 3 % 8);
            for (int column = 0; column < FrameColumns; ++column)
                cells[column] = {' ', foreground, background, false};
            if (line == 0) continue;
            const std::string text = "line " + std::to_string(line) + " of the picture";
            for (std::size_t i = 0; i < text.size(); ++i)
                cells[i + static_cast<std::size_t>(line % 7)].character =
                    static_cast<std::uint8_t>(text[i]);
            cells[50] = {0xB1, 7, background, false};  // the divider's glyph
            cells[52 + line % 20] = {static_cast<std::uint8_t>(128 + line % 128), 15, 4,
                                     line % 3 == 0};
            cells[79] = {static_cast<std::uint8_t>('A' + line % 26), 14, 0, false};
        }
        for (const auto& [index, cell] : edits) frame.cells[static_cast<std::size_t>(index)] = cell;
        frame.border = border;
        frame.cursorRow = cursorRow;
        frame.cursorColumn = cursorColumn;
        frame.cursorVisible = cursorVisible;
        return frame;
    }
};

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
        {"no back-colour erase", "xterm-256color",
         [](TerminalCaps& caps) { caps.eraseInColor = false; }},
        {"the last cell wraps at once and autowrap stays on", "xterm-256color",
         [](TerminalCaps& caps) {
             caps.wrapGlitch = false;
             caps.autowrapOff.clear();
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
            FramePainter painter(capsOf(type));
            painter.resize(size.rows, size.columns);
            Emulator shown(size.rows, size.columns);
            Scene scene;
            for (const Step& step : steps()) {
                step.change(scene);
                const TerminalFrame frame = scene.frame();
                std::string bytes;
                painter.paint(frame, bytes);
                shown.feed(bytes);
                EXPECT_EQ(differenceFrom(shown, frame, painter.caps()), "")
                    << type.label << ", " << size.rows << " x " << size.columns << ": "
                    << step.label;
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
            FramePainter painter(capsOf(type));
            painter.resize(size.rows, size.columns);
            Emulator shown(size.rows, size.columns);
            TerminalFrame frame = sampler();
            for (int step = 0; step < 150; ++step) {
                if (step > 0 && random() % 8 != 0) frame = randomNext(frame, random);
                std::string bytes;
                painter.paint(frame, bytes);
                shown.feed(bytes);
                const std::string difference = differenceFrom(shown, frame, painter.caps());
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
        FramePainter painter(capsOf(*type));
        painter.resize(Rows, Columns);
        Emulator shown(Rows, Columns);
        std::mt19937 random(7);
        std::string failure;
        const auto paint = [&](const TerminalFrame& frame, const std::string& what) {
            std::string bytes;
            painter.paint(frame, bytes);
            shown.feed(bytes);
            if (failure.empty()) failure = byteAbove127(bytes);
            if (failure.empty()) failure = differenceFrom(shown, frame, painter.caps());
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
// moved. A terminal with neither a scroll region nor line insertion redraws them.
TEST(FramePainterRoundTrip, AScrolledWorkAreaCostsTheNewRowNotARepaint) {
    struct Case {
        std::size_t type;  // in terminalTypes()
        bool scrolls;      // at most 200 bytes for the one-row scroll; else over 1000
    };
    for (Case c : {Case{0, true}, Case{2, true}, Case{4, false}}) {
        const TerminalType& type = terminalTypes()[c.type];
        FramePainter painter(capsOf(type));
        Scene scene;
        std::string bytes;
        painter.paint(scene.frame(), bytes);
        bytes.clear();
        scene.scroll(2, 24, 1);
        painter.paint(scene.frame(), bytes);
        if (c.scrolls) {
            EXPECT_LE(bytes.size(), 200u) << type.label;
        } else {
            EXPECT_GT(bytes.size(), 1000u) << type.label << ": rows redrawn";
        }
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
        FramePainter painter(capsOf(terminalTypes()[0]));
        painter.resize(size.rows, size.columns);
        Emulator shown(size.rows, size.columns);
        int frames = 0;
        std::string failures;
        platform.onFrame = [&](const TerminalFrame& frame) {
            std::string bytes;
            painter.paint(frame, bytes);
            shown.feed(bytes);
            const std::string difference = differenceFrom(shown, frame, painter.caps());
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

}  // namespace
