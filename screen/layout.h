// Pages, regions, colour sets, the title bars and the prompt line.
//
// Principle of operation. The screen folder keeps the PC text screen as a pure model
// (screen/console) and draws on it through the operations of screen/screen_ops, which
// hand a failure to the error handler. Each of the three pages has a title bar (row 1),
// a work area (rows 2-24) split by the divider (screen/divider), and the prompt line (row
// 25), which only openPrompt and closePrompt open and close. Nothing here reaches the
// terminal: at every wait the event core turns the shown page into a frame
// (screen/shown_frame) and the platform draws it.
// Draws in colour roles: every colour is the one in use for its role, from the palette
// that the settings fill.
// Owns: the console, the colour roles and the palette, the divider's glyph and column,
// and the page save areas (screen/screen_state.h). Calls: the data-arrived event's
// state (stopped while a prompt is open or the divider is drawn) and the key waits of
// core/, and the error handler (screen/error_message).
#pragma once

#include "screen/screen_state.h"

struct System;

namespace screen {

// The colour in use for a role: the palette that applyColors fills from the settings.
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

// Puts back, once printing is in the work area again, a cursor taken with cursorState
// before a prompt or window: a wrap pending in the work area is pending again, so that the
// next character still starts a new row. A wrap pending on the prompt line belonged to a
// one-row region that is closed by now: the cursor goes to column 1 of row 25 then, where
// cursorRow and cursorColumn placed it.
void putCursorBack(System& system, const CursorState& cursor);

}  // namespace screen
