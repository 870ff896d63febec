// The benchmark's screen check: a picture drawn by a child in a pseudo-terminal, read back
// through the terminal emulator, held against the lines a flood sent.
#include "bench/console/text_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/terminal_session.h"

namespace {

using bench::Pane;

constexpr Pane WholeScreen{1, 80, 1, 25};
constexpr Pane ReplyPane{53, 80, 2, 24};  // 28 columns: a 60-character line takes 3 rows

struct Piece {
    int row;
    int column;
    std::string text;
};

std::string drawn(const std::vector<Piece>& pieces) {
    std::string bytes;
    for (const Piece& piece : pieces)
        bytes += "\x1b[" + std::to_string(piece.row) + ";" + std::to_string(piece.column) + "H" +
                 piece.text;
    return bytes;
}

// The lines from `first` on, each wrapped at the pane's width, from the pane's top row.
std::vector<Piece> wrapped(const std::vector<std::string>& lines, std::size_t first,
                           const Pane& pane) {
    const std::size_t width = static_cast<std::size_t>(pane.lastColumn - pane.firstColumn + 1);
    std::vector<Piece> pieces;
    int row = pane.topRow;
    for (std::size_t line = first; line < lines.size(); ++line) {
        for (std::size_t at = 0; at < lines[line].size(); at += width)
            pieces.push_back({row++, pane.firstColumn, lines[line].substr(at, width)});
    }
    return pieces;
}

bool shows(const std::string& bytes, const Pane& pane, const std::vector<std::string>& lines) {
    e2e::TerminalSession session(
        [&] {
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            std::fflush(stdout);
            return 0;
        },
        25, 80);
    EXPECT_EQ(session.waitForExit(), 0);
    return bench::paneShowsTail(session, pane, lines);
}

TEST(NumberedLines, FillTheBytesWithDistinctLinesOfTheLength) {
    const std::vector<std::string> lines = bench::numberedLines(1000, 60);
    ASSERT_EQ(lines.size(), 16u);  // 16 x 62 bytes fit in 1000
    EXPECT_EQ(lines[3].substr(0, 9), "L0000003 ");
    for (const std::string& line : lines) EXPECT_EQ(line.size(), 60u);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size());
    EXPECT_EQ(bench::asReceived(lines).size(), 16u * 62);
}

TEST(PaneShowsTail, HoldsOnlyForTheLastLinesInOrderWhereTheyBelong) {
    const std::vector<std::string> lines = bench::numberedLines(40 * 62, 60);  // 40 lines
    // Whole screen: the last 24 lines, one a row, the cursor's row below them blank.
    const std::string lastOnScreen = drawn(wrapped(lines, 16, WholeScreen));
    std::vector<Piece> swapped = wrapped(lines, 16, WholeScreen);
    std::swap(swapped[3].text, swapped[4].text);
    std::vector<std::string> oneMore = lines;
    oneMore.push_back("L0000040 never shown");

    // Reply pane: 23 rows, the last 7 lines whole and the last piece of the one before;
    // the operator's text and the divider left of the pane do not count.
    std::vector<Piece> pane = wrapped(lines, 32, ReplyPane);
    pane.erase(pane.begin(), pane.begin() + 1);  // rows 2-23 hold the tail, 24 is blank
    for (Piece& piece : pane) --piece.row;
    pane.insert(pane.begin(), {2, ReplyPane.firstColumn, lines[31].substr(56)});
    std::vector<Piece> withOperator = pane;
    withOperator.push_back({5, 1, "MOVE 10"});
    withOperator.push_back({5, 51, "|"});
    std::vector<Piece> shifted = pane;
    shifted[10].column += 1;

    struct Case {
        const char* name;
        std::string screen;
        Pane pane;
        const std::vector<std::string>& lines;
        bool expected;
    };
    const Case cases[] = {
        {"whole screen, the last lines", lastOnScreen, WholeScreen, lines, true},
        {"whole screen, two rows swapped", drawn(swapped), WholeScreen, lines, false},
        {"whole screen, the last line missing", lastOnScreen, WholeScreen, oneMore, false},
        {"pane, wrapped, the operator's side beside it", drawn(withOperator), ReplyPane, lines,
         true},
        {"pane, one piece a column off", drawn(shifted), ReplyPane, lines, false},
        {"pane, blank", "", ReplyPane, lines, false},
    };
    for (const Case& c : cases) EXPECT_EQ(shows(c.screen, c.pane, c.lines), c.expected) << c.name;
}

}  // namespace
