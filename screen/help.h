// The help windows, the frame they share with the colour editor, and page save/restore.
#pragma once

struct System;

namespace screen {

// Each shows its help window over the page, waits for a key and puts the page back.
void showGeneralHelp(System& system);
void showFileHelp(System& system);
void showTerminalHelp(System& system);

// The F1 handler: shows the current page's help window (none before the menu's first
// pass). F1 is off while the window is up, so F1 there only closes it.
void onHelpKey(System& system);

// Draws a double-line frame with a blank inside, in window colours, and leaves those
// colours set.
void drawBox(System& system, int top, int left, int rows, int columns);

// Shows " press any key to quit help" on row 25 and waits for a key or a requested switch.
void waitHelpKey(System& system);

// Copy page 1-3 into its save area, and back. Another page number is reported (code 5).
void savePage(System& system, int page);
void restorePage(System& system, int page);

}  // namespace screen
