// The screen's records: the page and region names, a saved cursor position, the colour
// roles and palette, the divider's glyph and column, and the page save areas. Data only.
// The console model is in screen/console.h; the operations are in screen/layout.h,
// screen/divider.h and screen/help.h.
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

// What each screen colour is for; everything is drawn in a role's colour. The settings
// file's records and the colour editor's list follow this order.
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

// The colour in use for each role; the settings fill it (settings::applyColors).
struct Palette {
    std::array<std::int16_t, ColorRoleCount> inUse{};
};

inline constexpr std::uint8_t ShadeGlyph = 177;
// The column of a new Settings record, and the divider's column until the settings are
// applied.
inline constexpr std::int16_t DefaultDividerColumn = 51;

struct DividerState {
    std::uint8_t glyph = ShadeGlyph;  // blank only for the time of one moveDivider
    // The column in use. settings::applyDividerColumn fills it from the settings; the
    // colour editor moves it and stores it back.
    std::int16_t column = DefaultDividerColumn;
};

struct HelpState {
    std::array<PageCells, PageCount> pageSaveArea{};
};

}  // namespace screen
