// The vertical divider between the operator's input and the controller's replies.
#pragma once

#include <cstdint>

struct System;

namespace screen {

inline constexpr std::uint8_t ShadeGlyph = 177;

struct DividerState {
    std::uint8_t glyph = ShadeGlyph;  // blank only for the time of one moveDivider
};

// Writes the glyph into every work-area cell of column dividerColumn; the receive event
// is stopped meanwhile and turned on at the end.
void drawDivider(System& system);
// Writes the glyph into the divider cell of the cursor's row, when that row is in the
// work area.
void repairDividerCell(System& system);
// Blanks the bar at oldColumn, makes newColumn the divider column and draws it there.
void moveDivider(System& system, int oldColumn, int newColumn);

}  // namespace screen
