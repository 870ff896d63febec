// The screen colours editor.
#pragma once

struct System;

namespace settings {

// Runs the editor until KeyQuit, then saves the colours and the divider column.
void colorEditor(System& system);

// The wrap rules of "U" and "D". "U": a colour of 14 or less goes up by one (even a
// negative one from the file); any other becomes 0. "D": a colour of 1 or more goes down by
// one (even one above 15); any other becomes 15.
int colorAfterUp(int color);
int colorAfterDown(int color);
// KeyDown and KeyUp: the selection moves through the eleven roles and wraps both ways.
int roleAfterDown(int role);
int roleAfterUp(int role);

void drawEditorScreen(System& system);
void drawColorList(System& system);
void movePointer(System& system, int fromRole, int toRole);
void showEditorPrompt(System& system);

}  // namespace settings
