// The vertical divider between the operator's input and the controller's replies.
#pragma once

struct System;

namespace screen {

// The columns the colour editor allows for the divider. In this range everything beside
// it still fits: the prompt-line mark one column either side, a reply pane of at least one
// column from dividerColumn + 2, and a file line of at least one character beside its
// number (dividerColumn - 7).
inline constexpr int MinimumDividerColumn = 8;
inline constexpr int MaximumDividerColumn = 78;

// Writes the glyph into every work-area cell of column dividerColumn. Stops the receive
// event meanwhile and turns it on at the end. A column off the screen is reported once
// (code 5) and nothing is drawn.
void drawDivider(System& system);
// Writes the glyph into the divider cell of the cursor's row, if that row is in the work
// area.
void repairDividerCell(System& system);
// Blanks the bar at oldColumn, makes newColumn the divider column and draws it there.
void moveDivider(System& system, int oldColumn, int newColumn);

}  // namespace screen
