// The help windows, the frame they share with the colour editor, and page save/restore.
#pragma once

struct System;

namespace screen {

void showGeneralHelp(System& system);
void showFileHelp(System& system);
void showTerminalHelp(System& system);

// The F1 handler: the help window of the current page (none before the menu's first
// pass), with F1 off while it is up, so that F1 there only closes it.
void onHelpKey(System& system);

// A double-line frame with a blank interior in window colours, which stay in force.
void drawBox(System& system, int top, int left, int rows, int columns);

// " press any key to quit help" on row 25; waits for a key or a requested switch.
void waitHelpKey(System& system);

void savePage(System& system, int page);
void restorePage(System& system, int page);

}  // namespace screen
