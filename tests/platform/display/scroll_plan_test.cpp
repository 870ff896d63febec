// The scroll plan, case by case: the rows the terminal shows and the rows the next frame
// wants, one character a row (a letter is a row of its own, `.` a blank row in the work
// area's colours, `?` a row the painter does not know), and the steps the plan takes.
#include "platform/display/scroll_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::cellIndex;
using platform::FrameColumns;
using platform::FrameRows;
using platform::ScrollStep;
using platform::ShownCells;
using platform::TerminalCell;

constexpr TerminalCell Blank{' ', 7, 1, false};

// A row's cells: its letter in every column, or blanks.
TerminalCell cellOf(char row, int column) {
    if (row == '.') return Blank;
    return {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column % 16), 1, false};
}

std::array<TerminalCell, platform::FrameCells> wantedOf(const std::string& rows) {
    std::array<TerminalCell, platform::FrameCells> cells{};
    for (int row = 0; row < FrameRows; ++row)
        for (int column = 0; column < FrameColumns; ++column)
            cells[cellIndex(row, column)] = cellOf(rows[static_cast<std::size_t>(row)], column);
    return cells;
}

ShownCells shownOf(const std::string& rows) {
    ShownCells shown;
    for (int row = 0; row < FrameRows; ++row) {
        const char kind = rows[static_cast<std::size_t>(row)];
        if (kind == '?') continue;
        for (int column = 0; column < FrameColumns; ++column)
            shown.remember(cellIndex(row, column), cellOf(kind, column));
    }
    return shown;
}

// The steps as "2-24 up 1; 5-12 up 2", rows from 1.
std::string stepsText(const std::vector<ScrollStep>& steps) {
    std::string text;
    for (const ScrollStep& step : steps) {
        if (!text.empty()) text += "; ";
        text += std::to_string(step.top + 1) + "-" + std::to_string(step.bottom + 1) + " up " +
                std::to_string(step.count);
    }
    return text;
}

enum class Blanks {
    Known,
    Unknown
};  // the rows a scroll brings in: blanks in their colours, or unknown

struct Case {
    const char* label;
    const char* shown;
    const char* wanted;
    Blanks blanks;
    const char* steps;
};

// Row 1 is the title bar (#), 2-24 the work area, 25 the prompt line ($).
constexpr Case Cases[] = {
    {"the work area up one row", "#abcdefghijklmnopqrstuvw$", "#bcdefghijklmnopqrstuvwx$",
     Blanks::Known, "2-24 up 1"},
    {"the work area up three rows", "#abcdefghijklmnopqrstuvw$", "#defghijklmnopqrstuvwxyz$",
     Blanks::Known, "2-24 up 3"},
    {"the work area up by all but one row", "#abcdefghijklmnopqrstuvw$",
     "#wABCDEFGHIJKLMNOPQRSTUV$", Blanks::Known, "2-24 up 22"},
    {"rows 5-12 up two rows, the rest in place", "#abcdefghijklmnopqrstuvw$",
     "#abcfghijkXYlmnopqrstuvw$", Blanks::Known, "5-12 up 2"},
    {"rows 1-24 up one row (after a page change)", "#abcdefghijklmnopqrstuvw$",
     "abcdefghijklmnopqrstuvwX$", Blanks::Known, "1-24 up 1"},
    {"the whole screen up one row", "#abcdefghijklmnopqrstuvw$", "abcdefghijklmnopqrstuvw$X",
     Blanks::Known, "1-25 up 1"},
    {"blank rows scrolled in", "#abcdefghijklmnopqrstuvw$", "#efghijklmnopqrstuvw....$",
     Blanks::Known, "2-24 up 4"},
    {"blank rows scrolled in, where a scroll's blanks are not known", "#abcdefghijklmnopqrstuvw$",
     "#efghijklmnopqrstuvw....$", Blanks::Unknown, "2-24 up 4"},
    {"replies in two places: the larger band first", "#abcdefghijklmnopqrstuvw$",
     "#bcdefghiZjklopqrstuvwXY$", Blanks::Known, "14-24 up 2; 2-10 up 1"},
    {"bands joined where the rows between cost less than a step: one scroll, some redrawn",
     "#abcdefghijklmnopqrstuvw$", "#bcdeAfhijkBlnopqCrtuvwD$", Blanks::Known, "2-24 up 1"},
    {"four bands two rows apart: three steps a frame at most, the first found first",
     "#abcdefghijklmnopqrstuvw$", "#bAcdfBghjCklnDopqrstuvw$", Blanks::Known,
     "2-3 up 1; 6-7 up 1; 10-11 up 1"},
    {"a row a blank would show is drawn, not moved: the band starts below it",
     "#abc.efghijklmnopqrstuvw$", "#.efghijklmnopqrstuvwxyz$", Blanks::Known, "3-24 up 3"},
    {"nothing changed", "#abcdefghijklmnopqrstuvw$", "#abcdefghijklmnopqrstuvw$", Blanks::Known,
     ""},
    {"one row changed: drawn, nothing moved", "#abcdefghijklmnopqrstuvw$",
     "#abcdefghijklmnopqrstuvX$", Blanks::Known, ""},
    {"rows moved down: drawn, the screen scrolls only up", "#abcdefghijklmnopqrstuvw$",
     "#Xabcdefghijklmnopqrstuv$", Blanks::Known, ""},
    {"rows the painter does not know are never moved into place", "#???????????????????????$",
     "#bcdefghijklmnopqrstuvwx$", Blanks::Known, ""},
    {"a row not known moves with its band, and is drawn after it", "#abcdefghij?lmnopqrstuvw$",
     "#bcdefghijklmnopqrstuvwx$", Blanks::Known, "2-24 up 1"},
};

TEST(ScrollPlan, TakesTheStepsThatSpareTheMostCells) {
    for (const Case& c : Cases) {
        const auto blank = [&](const TerminalCell& incoming) -> std::optional<TerminalCell> {
            if (c.blanks == Blanks::Unknown) return std::nullopt;
            return TerminalCell{' ', incoming.foreground, incoming.background, false};
        };
        const auto steps = platform::planScrolls(shownOf(c.shown), wantedOf(c.wanted), blank);
        EXPECT_EQ(stepsText(steps), c.steps) << c.label;
    }
}

// The plan goes on from what the terminal shows after each step: after a band moved, what
// came in at its bottom is where the next step finds it.
TEST(ScrollPlan, MovesThenTheRowsShownAsTheStepLeftThem) {
    ShownCells shown = shownOf("#abcdefghijklmnopqrstuvw$");
    shown.scrollUp(1, 23, 2, Blank);
    for (int row = 0; row < FrameRows; ++row) {
        const char want = "#cdefghijklmnopqrstuvw..$"[row];
        for (int column = 0; column < FrameColumns; ++column)
            EXPECT_TRUE(shown.shows(cellIndex(row, column), cellOf(want, column)))
                << "row " << row + 1 << ", column " << column + 1;
    }
    shown.scrollUp(1, 23, 1, std::nullopt);
    EXPECT_FALSE(shown.rowShows(23, wantedOf("#defghijklmnopqrstuvw...$"), 23));
    EXPECT_TRUE(shown.rowShows(22, wantedOf("#defghijklmnopqrstuvw...$"), 22));
}

}  // namespace
