// Frames that the painter's and the renderer's tests draw (the sampler of every code and
// colour, a scene of numbered rows that scroll), and where a recording terminal shows
// otherwise than a frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/glyph_set.h"
#include "platform/display/looks.h"
#include "platform/display/terminal_caps.h"
#include "platform/display/terminal_frame.h"
#include "platform/text/cp437.h"
#include "tests/support/recording_terminal.h"

namespace paintertest {

using platform::ColorDepth;
using platform::FrameColumns;
using platform::FrameRows;
using platform::Look;
using platform::TerminalCaps;
using platform::TerminalCell;
using platform::TerminalFrame;
using support::RecordedCell;
using support::RecordingTerminal;

// Every code and every foreground on every background, some blinking.
inline TerminalFrame sampler() {
    TerminalFrame frame;
    for (int i = 0; i < FrameRows * FrameColumns; ++i) {
        frame.cells[static_cast<std::size_t>(i)] = {
            static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i % 16),
            static_cast<std::uint8_t>(i / 16 % 8), i % 7 == 0};
    }
    frame.border = 9;
    frame.cursorRow = 3;
    frame.cursorColumn = 7;
    return frame;
}

// A picture of numbered rows: row content "line n" whose text, colours, bright and
// blinking cells all follow from n, so that a row moved up is told from one redrawn; every
// row has a character in the last column. Line 0 is a blank row in the work area's colours.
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

// What a VT100 shows for a byte in its graphics set, as libvterm reads it; the bytes
// outside 0x60-0x7E show as themselves.
inline char32_t vt100Graphics(char byte) {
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

inline std::string colorText(int color) {
    return color == -1 ? "own" : std::to_string(color);
}

inline std::string describe(int foreground, int background, bool bold, bool blink, bool reverse) {
    return colorText(foreground) + " on " + colorText(background) + (bold ? " bold" : "") +
           (blink ? " blinking" : "") + (reverse ? " reverse" : "");
}

inline std::string describe(const RecordedCell& cell) {
    return describe(cell.foreground, cell.background, cell.bold, cell.blink, cell.reverse);
}

inline std::string describe(const Look& look) {
    return describe(look.foreground, look.background, (look.attributes & platform::LookBold) != 0,
                    (look.attributes & platform::LookBlink) != 0,
                    (look.attributes & platform::LookReverse) != 0);
}

// The first place where the terminal shows otherwise than the frame (a fault it recorded,
// cells, border, cursor), or empty.
inline std::string differenceFrom(const RecordingTerminal& shown, const TerminalFrame& frame,
                                  const TerminalCaps& caps) {
    if (!shown.faults().empty()) return shown.faults().front();
    const ColorDepth depth = caps.depth;
    const ShownGlyphs glyphOf(caps);
    for (int row = 1; row <= shown.rows(); ++row) {
        for (int column = 1; column <= shown.columns(); ++column) {
            const RecordedCell& got = shown.cell(row, column);
            const auto place = [&] { return std::to_string(row) + "," + std::to_string(column); };
            if (row > FrameRows || column > FrameColumns) {
                const Look border = platform::borderLook(depth, frame.border);
                // A blank's foreground cannot be seen; its background and reverse can.
                if (got.glyph != U' ' || got.background != border.background ||
                    got.reverse != ((border.attributes & platform::LookReverse) != 0))
                    return "border at " + place() + ": " + describe(got) + ", not " +
                           describe(border);
                continue;
            }
            const TerminalCell& want =
                frame.cells[static_cast<std::size_t>((row - 1) * FrameColumns + column - 1)];
            const Look look = platform::cellLook(depth, want);
            const RecordedCell wanted{glyphOf(want.character),
                                      look.foreground,
                                      look.background,
                                      (look.attributes & platform::LookBold) != 0,
                                      (look.attributes & platform::LookBlink) != 0,
                                      (look.attributes & platform::LookReverse) != 0};
            if (got.glyph != wanted.glyph) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(got.glyph));
                return "cell " + place() + " shows " + hex + ", not code " +
                       std::to_string(want.character);
            }
            if (got.foreground != wanted.foreground || got.background != wanted.background ||
                got.bold != wanted.bold || got.blink != wanted.blink ||
                got.reverse != wanted.reverse)
                return "cell " + place() + " (code " + std::to_string(want.character) + ") shows " +
                       describe(got) + ", not " + describe(look);
        }
    }
    if (!caps.cursorInvisible.empty() && shown.cursorVisible() != frame.cursorVisible)
        return frame.cursorVisible ? "cursor hidden" : "cursor shown";
    if (frame.cursorVisible) {
        const VTermPos cursor = shown.cursor();
        if (cursor.row != frame.cursorRow - 1 || cursor.col != frame.cursorColumn - 1)
            return "cursor at " + std::to_string(cursor.row + 1) + "," +
                   std::to_string(cursor.col + 1);
    }
    return {};
}

}  // namespace paintertest
