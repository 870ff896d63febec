// The page layout: colours, title bars and the prompt line.
//
// screen/ keeps the PC text screen as a pure model (screen/console.h) and draws on it with
// the operations of screen/screen_ops.h, which report failures to the error handler
// (screen/error_message.h). Each of the three pages has a title bar (row 1), a work area
// (rows 2-24) split by the divider (screen/divider.h), and the prompt line (row 25). Only
// openPrompt and closePrompt open and close the prompt line. Nothing here writes to the
// terminal: at each wait the event core makes a frame of the shown page
// (screen/shown_frame.h) and the platform draws it.
//
// Everything is drawn in colour roles; each role's colour comes from the palette, which
// the settings fill. screen/ owns the console, the roles and the palette, the divider's
// glyph and column, and the page save areas (screen/screen_state.h). It calls core/ for
// key waits and to stop the data-arrived event while a prompt is open or the divider is
// drawn.
#pragma once

#include "screen/screen_state.h"

struct System;

namespace screen {

// The colour in use for a role, from the palette (filled by settings::applyColors).
int colorOf(const System& system, ColorRole role);

// setColors(Foreground, Background, Border).
void workColors(System& system);
// setColors(PromptLineText, PromptLineBackground), the border unchanged.
void promptColors(System& system);

void drawMenuBar(System& system, bool highlighted);
void drawFileBar(System& system, bool highlighted);
// Also blanks row 25, leaves the receive event stopped and the cursor at (workTop, 1).
void drawTerminalBar(System& system, bool highlighted);
void drawEditorBar(System& system);

// Saves the cursor, stops the receive event, blanks row 25 in prompt colours and leaves
// the cursor at row 25, column 1.
void openPrompt(System& system, int& savedRow, int& savedColumn);
// Blanks row 25, returns to the work area, the work colours and the saved cursor, and
// turns the receive event on.
void closePrompt(System& system, int savedRow, int savedColumn);

// Restores a cursor saved with cursorState before a prompt or window, once printing is
// back in the work area. A wrap that was pending in the work area is pending again, so the
// next character still starts a new row. A wrap that was pending on the prompt line
// belonged to a one-row region that is now closed, so the cursor goes to row 25, column 1
// (where cursorRow and cursorColumn put it).
void putCursorBack(System& system, const CursorState& cursor);

}  // namespace screen
