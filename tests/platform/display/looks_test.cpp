// The looks, case by case: PC colours in, the terminal's pen out, on 16 colours, on 8 and
// on none; the border; and what an erase leaves, with back-colour erase and without.
// Colours are the terminal's numbers ("own": the terminal's own colour).
#include "platform/display/looks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::ColorDepth;
using platform::Look;
using platform::TerminalCell;

// Any negative number reads as the terminal's own colour, so the expected strings below say "own"
// wherever no colour is to be set.
std::string colorText(int color) {
    return color < 0 ? "own" : std::to_string(color);
}

// The attributes are appended in a fixed order, bold, blinking, reverse, and the tables must spell
// them in that order: "bold reverse" matches, "reverse bold" does not. Returning a std::string
// also makes EXPECT_EQ compare text, not pointers, against the tables' const char* fields.
std::string describe(const Look& look) {
    return colorText(look.foreground) + " on " + colorText(look.background) +
           ((look.attributes & platform::LookBold) ? " bold" : "") +
           ((look.attributes & platform::LookBlink) ? " blinking" : "") +
           ((look.attributes & platform::LookReverse) ? " reverse" : "");
}

// The cell is given in PC colour numbers, the three expected looks in the terminal's numbers as
// describe() writes them, one for each colour depth.
struct CellCase {
    const char* label;
    TerminalCell cell;  // its PC colours
    const char* sixteen;
    const char* eight;
    const char* none;
};

// PC and terminal numbers swap the red and blue bits: PC 12 (1100) is terminal 9 (1001), PC 1 is
// 4, and 2 stays 2. With eight colours a foreground above 7 loses its top bit and turns bold, so
// 14 goes to 6, then to 3, "3 on 4 bold". That can leave text and ground the same colour, as in "0
// on 0 bold", with bold alone to tell them apart. Without colours, contrast has to come from bold
// and reverse.
constexpr CellCase CellCases[] = {
    // clang-format off
    {"the work area: light grey on blue", {'a', 7, 1, false},  "7 on 4",  "7 on 4",      "own on own"},
    {"a bar: black on light grey",        {'a', 0, 7, false},  "0 on 7",  "0 on 7",      "own on own reverse"},
    {"a key letter: white on light grey", {'a', 15, 7, false}, "15 on 7", "7 on 7 bold", "own on own bold"},
    {"yellow on blue",                    {'a', 14, 1, false}, "11 on 4", "3 on 4 bold", "own on own bold"},
    {"light red on green, blinking",      {'a', 12, 2, true},  "9 on 2 blinking", "1 on 2 bold blinking", "own on own bold blinking"},
    {"dark grey on black",                {'a', 8, 0, false},  "8 on 0",  "0 on 0 bold", "own on own"},
    {"blue on light grey",                {'a', 1, 7, false},  "4 on 7",  "4 on 7",      "own on own bold reverse"},
    {"red on cyan",                       {'a', 4, 3, false},  "1 on 6",  "1 on 6",      "own on own bold reverse"},
    {"brown on brown",                    {'a', 6, 6, false},  "3 on 3",  "3 on 3",      "own on own bold"},
    {"light grey on light grey",          {'a', 7, 7, false},  "7 on 7",  "7 on 7",      "own on own"},
    // clang-format on
};

TEST(Looks, APcCellOnSixteenEightAndNoColours) {
    for (const CellCase& c : CellCases) {
        EXPECT_EQ(describe(platform::cellLook(ColorDepth::Sixteen, c.cell)), c.sixteen) << c.label;
        EXPECT_EQ(describe(platform::cellLook(ColorDepth::Eight, c.cell)), c.eight) << c.label;
        EXPECT_EQ(describe(platform::cellLook(ColorDepth::None, c.cell)), c.none) << c.label;
    }
}

// The border is a single PC colour number, where a cell has a foreground and a background.
struct BorderCase {
    int border;
    const char* sixteen;
    const char* eight;
    const char* none;
};

// Foreground and background come out the same, so the border is a solid colour. With eight colours
// a bright border falls back to its dark form without bold, unlike bright text: 9 drops to 1,
// which is terminal 4. Without colours only reverse can mark a border, here for 7 and 12.
constexpr BorderCase BorderCases[] = {
    {1, "4 on 4", "4 on 4", "own on own"},          {9, "12 on 12", "4 on 4", "own on own"},
    {7, "7 on 7", "7 on 7", "own on own reverse"},  {8, "8 on 8", "0 on 0", "own on own"},
    {12, "9 on 9", "1 on 1", "own on own reverse"},
};

TEST(Looks, TheBorderOnSixteenEightAndNoColours) {
    for (const BorderCase& c : BorderCases) {
        EXPECT_EQ(describe(platform::borderLook(ColorDepth::Sixteen, c.border)), c.sixteen)
            << c.border;
        EXPECT_EQ(describe(platform::borderLook(ColorDepth::Eight, c.border)), c.eight) << c.border;
        EXPECT_EQ(describe(platform::borderLook(ColorDepth::None, c.border)), c.none) << c.border;
    }
}

// A control that blanks goes with the colours alone.
TEST(Looks, BlanksAreMadeWithTheColoursAlone) {
    // The same cell drawn as text would be "9 on 2 blinking" here, and "1 on 2 bold blinking" with
    // eight colours.
    EXPECT_EQ(describe(platform::blankingLook(ColorDepth::Sixteen, {'a', 12, 2, true})), "9 on 2");
    EXPECT_EQ(describe(platform::blankingLook(ColorDepth::Eight, {'a', 12, 2, true})), "1 on 2");
    // As text, blue on light grey is bold and reverse without colours; the blanking look drops
    // both.
    EXPECT_EQ(describe(platform::blankingLook(ColorDepth::None, {'a', 1, 7, true})), "own on own");
}

// Colours are printed as the frame holds them, in PC numbers, not the terminal's numbers that
// describe() prints. An empty optional means that no frame cell matches what the erase left.
std::string cellText(const std::optional<TerminalCell>& cell) {
    if (!cell) return "unknown";
    return "'" + std::string(1, static_cast<char>(cell->character)) + "' " +
           std::to_string(cell->foreground) + " on " + std::to_string(cell->background) +
           (cell->blink ? " blinking" : "");
}

// The two expected strings use different numbering: look is in terminal numbers, cell in PC
// numbers, so "11 on 4" and "14 on 1" are the same colours.
struct EraseCase {
    const char* label;
    ColorDepth depth;
    bool eraseInColor;
    TerminalCell source;  // the cell whose blanking look the pen is
    const char* look;     // of the erased cells
    const char* cell;     // the frame's cell they show
};

// With eight colours the way back loses brightness: 14 on 1 gives the pen 3 on 4, which reads back
// as 6 on 1. Without colours the erased cell is known even when there is no back-colour erase, and
// is 7 on 0 whatever the source's colours.
const EraseCase EraseCases[] = {
    {"16 colours, back-colour erase",
     ColorDepth::Sixteen,
     true,
     {'a', 14, 1, true},
     "11 on 4",
     "' ' 14 on 1"},
    {"16 colours, no back-colour erase: the terminal's own colours, no cell of the frame's",
     ColorDepth::Sixteen,
     false,
     {'a', 14, 1, true},
     "own on own",
     "unknown"},
    {"8 colours, back-colour erase: the bright text's dark form",
     ColorDepth::Eight,
     true,
     {'a', 14, 1, false},
     "3 on 4",
     "' ' 6 on 1"},
    {"8 colours, no back-colour erase",
     ColorDepth::Eight,
     false,
     {'a', 14, 1, false},
     "own on own",
     "unknown"},
    {"no colours, back-colour erase",
     ColorDepth::None,
     true,
     {'a', 14, 1, false},
     "own on own",
     "' ' 7 on 0"},
    {"no colours, no back-colour erase",
     ColorDepth::None,
     false,
     {'a', 0, 7, false},
     "own on own",
     "' ' 7 on 0"},
};

TEST(Looks, AnEraseLeavesThePensColoursOnlyWithBackColourErase) {
    for (const EraseCase& c : EraseCases) {
        // The pen is derived from the source cell as for a real blanking, so blinking in the
        // source never reaches the expected results.
        const Look pen = platform::blankingLook(c.depth, c.source);
        const std::optional<Look> look = platform::erasedLook(c.eraseInColor, pen);
        // Must be an ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE(look) << c.label;
        EXPECT_EQ(describe(*look), c.look) << c.label;
        EXPECT_EQ(cellText(platform::erasedCell(c.depth, c.eraseInColor, pen, c.source)), c.cell)
            << c.label;
    }
    // With the pen unknown, so is what an erase leaves in its colours; without back-colour
    // erase it is the terminal's own all the same.
    EXPECT_EQ(platform::erasedLook(true, std::nullopt), std::nullopt);
    EXPECT_EQ(platform::erasedLook(false, std::nullopt), Look{});
}

}  // namespace
