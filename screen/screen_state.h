// The text screen's records: the pages and regions by name, a saved cursor place, the
// colour roles and the colours in use, the divider's glyph and column and the page save
// areas. Plain data; the console model itself is in screen/console.h, the operations in
// screen/layout.h, divider.h and help.h.
#pragma once

#include <array>
#include <cstdint>

#include "screen/console.h"

namespace screen {

enum ScreenPage : int { TerminalPage = 1, FilePage = 2, MenuPage = 3 };

inline constexpr int TitleBarRow = 1;
inline constexpr int workTop = 2;
inline constexpr int workBottom = 24;
inline constexpr int PromptLineRow = 25;

// A saved cursor position; (0, 0) until something stores one.
struct CursorPosition {
    int row = 0;
    int column = 0;
};

// What each colour of the screen is for: everything is drawn in the colour in use for a
// role. The settings file's records and the colour editor's list follow this order.
enum ColorRole : int {
    CommandLineHilite,
    CommandLineText,
    CommandLineBackground,
    Foreground,
    Background,
    WindowText,
    WindowBackground,
    VerticalBar,
    PromptLineText,
    PromptLineBackground,
    Border,
    ColorRoleCount
};

// The colours every drawing uses, one for each role; the settings fill it
// (settings::applyColors).
struct Palette {
    std::array<std::int16_t, ColorRoleCount> inUse{};
};

inline constexpr std::uint8_t ShadeGlyph = 177;
// The column of a new Settings record, and the divider's until the settings are applied.
inline constexpr std::int16_t DefaultDividerColumn = 51;

struct DividerState {
    std::uint8_t glyph = ShadeGlyph;  // blank only for the time of one moveDivider
    // The column in use: filled from the settings (settings::applyDividerColumn) and
    // stored back into them by the colour editor, which moves it.
    std::int16_t column = DefaultDividerColumn;
};

struct HelpState {
    std::array<PageCells, PageCount> pageSaveArea{};
};

}  // namespace screen
