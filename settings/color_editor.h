// The screen colours editor.
#pragma once

struct System;

namespace settings {

struct EditorState {
    int selectedRole = 0;        // the ColorRole under the pointer; kept across visits
    int editorStartColumn = 0;   // dividerColumn when the editor was entered
};

void colorEditor(System& system);
void drawEditorScreen(System& system);
void drawColorList(System& system);
void movePointer(System& system, int fromRole, int toRole);
void showEditorPrompt(System& system);

}  // namespace settings
