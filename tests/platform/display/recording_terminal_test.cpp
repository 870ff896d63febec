// The recording terminal that the painter's round trips paint on does what the terminals
// it stands for do where libvterm is kinder: erases in its own colours without
// back-colour erase, wraps at once from the last column (and scrolls there), and tells a
// cursor move in attributes where that is not safe; else it shows what libvterm shows.
#include "tests/support/recording_terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using support::RecordingTerminal;
using support::TerminalKind;

constexpr TerminalKind Kind{};  // back-colour erase, the wrap deferred, moves in attributes
constexpr TerminalKind NoErase{false, false, true};
constexpr TerminalKind WrapsAtOnce{true, true, true};
constexpr TerminalKind NoMoves{true, false, false};

std::string faults(const RecordingTerminal& terminal) {
    std::string text;
    for (const std::string& fault : terminal.faults()) text += fault + "\n";
    return text;
}

TEST(RecordingTerminal, ErasesInThePensColoursOnlyWithBackColourErase) {
    struct Case {
        const char* label;
        const char* bytes;  // with a blue pen
        int row, column;    // a cell they erase
    };
    for (Case c : {Case{"a clear", "\x1b[H\x1b[2J", 7, 7},
                   Case{"to the line's end", "\x1b[3;5H\x1b[K", 3, 80},
                   Case{"a scroll's new row", "\x1b[25;1H\n", 25, 1},
                   Case{"an inserted line", "\x1b[4;1H\x1b[L", 4, 9},
                   Case{"an inserted character", "\x1b[6;6H\x1b[@", 6, 6}}) {
        for (TerminalKind kind : {Kind, NoErase}) {
            RecordingTerminal terminal(25, 80, kind);
            terminal.feed(std::string("\x1b[H\x1b[33mabc\x1b[44m") + c.bytes);
            const support::RecordedCell& cell = terminal.cell(c.row, c.column);
            EXPECT_EQ(cell.glyph, U' ') << c.label;
            EXPECT_EQ(cell.background, kind.eraseInColor ? 4 : -1) << c.label;
            EXPECT_EQ(cell.foreground, kind.eraseInColor ? 3 : -1) << c.label;
        }
    }
}

TEST(RecordingTerminal, WrapsAtOnceFromTheLastColumnScrollingAtTheRegionsBottom) {
    struct Case {
        const char* label;
        TerminalKind kind;
        const char* bytes;
        const char* fault;  // the start of the one fault recorded, or empty
    };
    const Case cases[] = {
        {"the bottom-right cell", WrapsAtOnce, "\x1b[25;80HX",
         "the character written at 25,80 (the last column) scrolled rows 1-25 up"},
        {"the last column of a region's bottom row", WrapsAtOnce, "\x1b[3;12r\x1b[12;80HX",
         "the character written at 12,80 (the last column) scrolled rows 3-12 up"},
        {"a one-row region", WrapsAtOnce, "\x1b[9;9r\x1b[9;80HX",
         "the character written at 9,80 (the last column) scrolled rows 9-9 up"},
        {"the last column elsewhere", WrapsAtOnce, "\x1b[5;80HX", ""},
        {"autowrap switched off", WrapsAtOnce, "\x1b[?7l\x1b[25;80HX", ""},
        {"autowrap switched on again", WrapsAtOnce, "\x1b[?7l\x1b[?7h\x1b[25;80HX",
         "the character written at 25,80"},
        {"a terminal that waits for the next character", Kind, "\x1b[25;80HX", ""},
    };
    for (const Case& c : cases) {
        RecordingTerminal terminal(25, 80, c.kind);
        terminal.feed(c.bytes);
        const std::string recorded = faults(terminal);
        if (*c.fault == '\0') {
            EXPECT_EQ(recorded, "") << c.label;
        } else {
            EXPECT_EQ(recorded.rfind(c.fault, 0), 0u) << c.label << ": " << recorded;
            EXPECT_EQ(terminal.faults().size(), 1u) << c.label << ": " << recorded;
        }
    }
    // The next character after a wrap goes at the next row's start, as on any terminal;
    // the scroll of the bottom-right cell moves every row up.
    RecordingTerminal terminal(25, 80, WrapsAtOnce);
    terminal.feed("\x1b[1;1HT\x1b[5;80HXY\x1b[25;80HZ");
    EXPECT_EQ(terminal.cell(4, 80).glyph, U'X');
    EXPECT_EQ(terminal.cell(5, 1).glyph, U'Y');
    EXPECT_EQ(terminal.cell(24, 80).glyph, U'Z');
    EXPECT_EQ(terminal.cell(1, 1).glyph, U' ');  // scrolled away
    EXPECT_EQ(terminal.cursor().row, 24);
    EXPECT_EQ(terminal.cursor().col, 0);
}

TEST(RecordingTerminal, TellsACursorMoveInAttributesWhereTheTerminalForbidsIt) {
    struct Case {
        const char* label;
        TerminalKind kind;
        const char* bytes;
        bool fault;
    };
    for (Case c :
         {Case{"reverse on", NoMoves, "\x1b[7mab\x1b[5;5H", true},
          Case{"bold on, a column address", NoMoves, "\x1b[1mab\x1b[9G", true},
          Case{"attributes off first", NoMoves, "\x1b[7mab\x1b[0m\x1b[5;5H", false},
          Case{"colours alone", NoMoves, "\x1b[44mab\x1b[5;5H", false},
          Case{"characters written to the last column", NoMoves, "\x1b[1;77H\x1b[5mabcd", false},
          Case{"a terminal that allows it", Kind, "\x1b[7mab\x1b[5;5H", false}}) {
        RecordingTerminal terminal(25, 80, c.kind);
        terminal.feed(c.bytes);
        EXPECT_EQ(!terminal.faults().empty(), c.fault) << c.label << ": " << faults(terminal);
    }
}

}  // namespace
