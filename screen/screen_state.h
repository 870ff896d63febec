// The text screen's records: the pages and regions by name, a saved cursor place, the
// divider's glyph and the page save areas. Plain data; the console model itself is in
// screen/console.h, the operations in screen/layout.h, divider.h and help.h.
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

inline constexpr std::uint8_t ShadeGlyph = 177;

struct DividerState {
    std::uint8_t glyph = ShadeGlyph;  // blank only for the time of one moveDivider
};

struct HelpState {
    std::array<PageCells, PageCount> pageSaveArea{};
};

}  // namespace screen
