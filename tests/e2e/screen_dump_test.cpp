// The screen dump of the guide's pictures read from a terminal that a small child process
// paints: each cell's character and PC colours where the form puts them, and the cursor.
#include "tests/e2e/screen_dump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/terminal_session.h"

namespace {

using e2e::DumpColumns;
using e2e::DumpRows;
using e2e::TerminalSession;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Where the form keeps a row of each layer (rows from 1).
constexpr std::size_t CharacterLine = 2, ForegroundLine = 2 + DumpRows + 1,
                      BackgroundLine = ForegroundLine + DumpRows + 1;

const std::string DoubleLine = "\xe2\x95\x90";  // a box's double line, U+2550

struct PaintedCell {
    const char* sequence;  // the colours set before the cell's character
    char foreground;       // its digits in the dump
    char background;
};

// The terminal's colours as the renderer uses them for the PC's: blue and red swapped,
// cyan and brown (the terminal's yellow) swapped, the bright ones from the 90s.
constexpr PaintedCell Painted[] = {
    {"\x1b[0;31;44m", '4', '1'},    // PC red on blue
    {"\x1b[0;33;46m", '6', '3'},    // brown on cyan
    {"\x1b[0;94;41m", '9', '4'},    // light blue on red
    {"\x1b[0;93;40m", 'E', '0'},    // yellow on black
    {"\x1b[0;97;47;5m", 'F', 'F'},  // white on light grey, blinking
    {"\x1b[0m", '?', '?'},          // the terminal's own colours: none of the sixteen
};

TEST(ScreenDump, GivesEachCellsCharacterAndPcColoursAndTheCursor) {
    TerminalSession session(
        [] {
            std::string bytes = "\x1b[2;3H";
            for (const PaintedCell& cell : Painted) bytes += cell.sequence + DoubleLine;
            bytes += "\x1b[0;37;40m\x1b[25;80Hz\x1b[7;9H";
            if (write(STDOUT_FILENO, bytes.data(), bytes.size()) < 0) return 1;
            pause();
            return 0;
        },
        DumpRows, DumpColumns);
    ASSERT_TRUE(session.waitUntil([&] { return session.row(DumpRows).ends_with("z"); }));
    const std::string dump = e2e::screenDump(session, "painted");
    const std::vector<std::string> lines = linesOf(dump);
    ASSERT_EQ(lines.size(), BackgroundLine + DumpRows) << dump;
    EXPECT_EQ(lines[0].rfind("KORVEX screen \"painted\", 80 x 25", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "cursor 7 9");

    // Row 2: two cells of the terminal's own colours, then the painted double lines.
    const std::string& characters = lines[CharacterLine + 1];
    std::string expected = "|  ";
    for (std::size_t cell = 0; cell < std::size(Painted); ++cell) expected += DoubleLine;
    EXPECT_EQ(characters, expected + std::string(72, ' ') + "|");
    for (std::size_t index = 0; index < std::size(Painted); ++index) {
        const std::size_t column = 2 + index;  // from 0
        EXPECT_EQ(lines[ForegroundLine + 1][column], Painted[index].foreground) << index;
        EXPECT_EQ(lines[BackgroundLine + 1][column], Painted[index].background) << index;
    }
    // Every row of every layer holds exactly the 80 cells.
    for (std::size_t row = 0; row < DumpRows; ++row) {
        EXPECT_EQ(lines[ForegroundLine + row].size(), std::size_t{DumpColumns}) << row;
        EXPECT_EQ(lines[BackgroundLine + row].size(), std::size_t{DumpColumns}) << row;
    }
    EXPECT_EQ(lines[CharacterLine + DumpRows - 1].substr(DumpColumns), "z|");
    EXPECT_EQ(lines[ForegroundLine + DumpRows - 1].back(), '7');
    EXPECT_EQ(lines[BackgroundLine + DumpRows - 1].back(), '0');
}

TEST(ScreenDump, SaysWhenTheCursorIsHidden) {
    TerminalSession session(
        [] {
            constexpr std::string_view Bytes = "\x1b[?25lhidden";
            if (write(STDOUT_FILENO, Bytes.data(), Bytes.size()) < 0) return 1;
            pause();
            return 0;
        },
        DumpRows, DumpColumns);
    ASSERT_TRUE(session.waitForText("hidden"));
    ASSERT_TRUE(session.waitUntil([&] { return !session.cursorVisible; }));
    EXPECT_EQ(linesOf(e2e::screenDump(session, "hidden"))[1], "cursor hidden");
}

TEST(ScreenDump, DifferencesNameEachChangedLineWithBothTexts) {
    EXPECT_EQ(e2e::dumpDifferences("a\nb\nc\n", "a\nB\nc\n"),
              "line 2\n  committed: b\n  program:   B\n");
    EXPECT_EQ(e2e::dumpDifferences("", "a\n"), "line 1\n  committed: (none)\n  program:   a\n");
    EXPECT_EQ(e2e::dumpDifferences("x\nx\nx\n", "y\ny\ny\n", 2),
              "line 1\n  committed: x\n  program:   y\nline 2\n  committed: x\n  program:   y\n");
    EXPECT_EQ(e2e::dumpDifferences("same\n", "same\n"), "");
}

}  // namespace
