// Screen set-ups shared by the tests of the bars, the divider, the help windows and the
// colour editor.
#pragma once

#include "screen/console.h"

struct System;

namespace support {

// Gives every colour role a colour of its own, so that a cell shows which role coloured
// it: foregrounds 12, 10, 14, 9, 13, 0 and backgrounds 3 (11 on the bar), 1, 5, 6.
void useDistinctColors(System& system);

// Every page blank in the work colours, as start-up leaves them; then `page` selected,
// printing in its work area, the cursor at (row, column).
void preparePages(System& system, int page, int row = 5, int column = 7);

// Fills all 25 rows of a page with varied characters and attributes, so that a restore
// that misses any cell, character or attribute shows.
void fillWithPattern(System& system, int page);

// All 2,000 cells of a page.
screen::PageCells pageCells(const System& system, int page);

}  // namespace support
