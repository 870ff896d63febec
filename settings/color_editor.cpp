#include "settings/color_editor.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/keyboard.h"
#include "core/keys.h"
#include "core/system.h"
#include "screen/console.h"
#include "screen/divider.h"
#include "screen/help.h"
#include "screen/layout.h"
#include "screen/number_text.h"
#include "screen/screen_ops.h"
#include "settings/settings_file.h"

namespace settings {

namespace {

inline constexpr std::string_view QuitText = " press <Esc> to quit";
// Characters 17, "-", 16: two triangles pointing at the divider's column.
inline constexpr std::string_view DividerMark = "\x11-\x10";
// Character 205 and 16: a line ending in a right-pointing triangle.
inline constexpr std::string_view PointerText = "\xCD\x10";

inline constexpr std::array<std::string_view, 7> InstructionLines = {
    "   Use the LEFT or RIGHT ARROW keys to move",
    " the vertical bar that divides your input",
    " and the response from the PX2950.",
    "   Use the up/down cursors to choose the item",
    " you wish to change the color of.",
    "   Use the 'U' or 'D' keys to change the color.",
    " The window displays the # for each parameter.",
};

inline constexpr std::array<std::string_view, screen::ColorRoleCount> RoleLabels = {
    "COMMAND LINE HI-LITE    ", "COMMAND LINE TEXT       ", "COMMAND LINE BACKGROUND ",
    "FOREGROUND              ", "BACKGROUND              ", "WINDOW TEXT             ",
    "WINDOW BACKGROUND       ", "VERTICAL BAR            ", "PROMPT LINE TEXT        ",
    "PROMPT LINE BACKGROUND  ", "BORDER                  ",
};

// The list box: a frame on rows 11-23, columns 4-36; role r on row FirstListRow + r.
inline constexpr int BoxTop = 11;
inline constexpr int BoxLeft = 4;
inline constexpr int BoxRows = 13;
inline constexpr int BoxColumns = 33;
inline constexpr int FirstListRow = 12;
inline constexpr int LabelColumn = 8;
inline constexpr int PointerColumn = 5;
inline constexpr int InstructionRow = 3;
inline constexpr int LastRole = screen::ColorRoleCount - 1;
inline constexpr int LineEndsOnLeaving = 24;

void setWorkForeground(System& system) {
    screen::setColors(system, screen::colorOf(system, screen::Foreground),
                      screen::colorOf(system, screen::Background));
}

void setWindowColors(System& system) {
    screen::setColors(system, screen::colorOf(system, screen::WindowText),
                      screen::colorOf(system, screen::WindowBackground));
}

// After "U" or "D": every part of the screen shows the new colour at once.
void redrawAll(System& system) {
    // The palette has to be refreshed first, or the drawing below would still use the old colour.
    applyColors(system);
    // This clears the page, so the list and then the pointer have to be drawn again after it.
    drawEditorScreen(system);
    drawColorList(system);
    movePointer(system, system.editor.selectedRole, system.editor.selectedRole);
}

void changeColor(System& system, int (*next)(int)) {
    // A reference into the record, not the palette: the change is kept for saving and shows once
    // redrawAll has applied it.
    std::int16_t& color = system.settings.colors[system.editor.selectedRole];
    color = static_cast<std::int16_t>(next(color));
    redrawAll(system);
}

void selectRole(System& system, int (*next)(int)) {
    const int old = system.editor.selectedRole;
    system.editor.selectedRole = next(old);
    // Colours are unchanged here, so moving the pointer is enough and the page need not be
    // redrawn.
    movePointer(system, old, system.editor.selectedRole);
}

// The settings take the divider's new column as soon as the editor moves it, as they take
// its colours; leaving the editor saves them.
void keepDividerColumn(System& system) {
    system.settings.dividerColumn = system.divider.column;
}

// One column left or right; at a bound the key only beeps.
void shiftDivider(System& system, int step) {
    const int column = system.divider.column;
    const int target = column + step;
    if (target < screen::MinimumDividerColumn || target > screen::MaximumDividerColumn) {
        screen::beep(system);
        return;
    }
    setWorkForeground(system);
    screen::moveDivider(system, column, target);
    keepDividerColumn(system);
    showEditorPrompt(system);
    screen::drawEditorBar(system);
}

// A column from a hand-edited file is brought within bounds before anything is drawn, so
// the column the editor shows and stores is one the system can draw.
void bringDividerWithinBounds(System& system) {
    std::int16_t& column = system.divider.column;
    column = static_cast<std::int16_t>(
        std::clamp<int>(column, screen::MinimumDividerColumn, screen::MaximumDividerColumn));
    keepDividerColumn(system);
}

// On every page, the bar moves from where it stood when the editor was entered. A start
// column off the screen had no bar to erase, and erasing it would only be refused.
void leaveEditor(System& system) {
    const int start = system.editor.editorStartColumn;
    const int from = start >= 1 && start <= screen::Columns ? start : system.divider.column;
    const int to = system.divider.column;
    for (int page : {screen::TerminalPage, screen::FilePage, screen::MenuPage}) {
        screen::selectPage(system, page);
        setWorkForeground(system);
        screen::moveDivider(system, from, to);
    }
    saveColorSettings(system);
    for (int count = 0; count < LineEndsOnLeaving; ++count) {
        screen::writeLine(system);
        screen::drawDivider(system);
    }
}

}  // namespace

int colorAfterUp(int color) {
    // 14 gives 15, and 15 fails the test and wraps to 0.
    return color <= 14 ? color + 1 : 0;
}
int colorAfterDown(int color) {
    // 1 gives 0, and 0 wraps to 15; a 20 from the file needs five presses to reach 15.
    return color >= 1 ? color - 1 : 15;
}
int roleAfterDown(int role) {
    // LastRole is 10, so 9 gives 10 and 10 wraps to 0.
    return role <= LastRole - 1 ? role + 1 : 0;
}
int roleAfterUp(int role) {
    return role >= 1 ? role - 1 : LastRole;
}

void colorEditor(System& system) {
    system.editor.editorStartColumn = system.divider.column;
    bringDividerWithinBounds(system);
    drawEditorScreen(system);
    drawColorList(system);
    movePointer(system, system.editor.selectedRole, system.editor.selectedRole);
    for (;;) {
        const core::Key key = core::readKey(system);
        if (key == "U") {
            changeColor(system, colorAfterUp);
        } else if (key == "D") {
            changeColor(system, colorAfterDown);
        } else if (key == core::KeyLeft) {
            shiftDivider(system, -1);
        } else if (key == core::KeyRight) {
            shiftDivider(system, +1);
        } else if (key == core::KeyDown) {
            selectRole(system, roleAfterDown);
        } else if (key == core::KeyUp) {
            selectRole(system, roleAfterUp);
        } else if (key == core::KeyQuit) {
            leaveEditor(system);
            return;
        } else {
            screen::beep(system);
        }
    }
}

void drawEditorScreen(System& system) {
    setWorkForeground(system);
    screen::clearScreen(system);
    // Seven lines from row 3 end on row 9, leaving row 10 free above the list box.
    screen::moveCursor(system, InstructionRow, 1);
    for (std::string_view line : InstructionLines) screen::writeLine(system, line);
    showEditorPrompt(system);
    screen::drawEditorBar(system);
    screen::drawDivider(system);
}

// Like every drawing routine, it leaves the cursor where it found it: after the prompt's
// mark. A reply that comes meanwhile is written below the work area's last row.
void drawColorList(System& system) {
    const int row = screen::cursorRow(system);
    const int column = screen::cursorColumn(system);
    screen::drawBox(system, BoxTop, BoxLeft, BoxRows, BoxColumns);
    for (int role = 0; role <= LastRole; ++role) {
        screen::moveCursor(system, FirstListRow + role, LabelColumn);
        screen::writeText(system, std::string(RoleLabels[role]) +
                                      screen::listNumber(system.settings.colors[role]));
    }
    screen::moveCursor(system, row, column);
}

// Blanks the old place before drawing the new one, so equal roles still end with a visible
// pointer. The cursor is put back afterwards, but the window colours stay set, so later drawing
// has to choose its own.
void movePointer(System& system, int fromRole, int toRole) {
    setWindowColors(system);
    const int row = screen::cursorRow(system);
    const int column = screen::cursorColumn(system);
    screen::moveCursor(system, FirstListRow + fromRole, PointerColumn);
    // Two spaces, because the pointer is two characters wide.
    screen::writeText(system, "  ");
    screen::moveCursor(system, FirstListRow + toRole, PointerColumn);
    screen::writeText(system, PointerText);
    screen::moveCursor(system, row, column);
}

void showEditorPrompt(System& system) {
    int droppedRow = 0;
    int droppedColumn = 0;
    screen::openPrompt(system, droppedRow, droppedColumn);
    screen::writeText(system, QuitText);
    screen::moveCursor(system, screen::PromptLineRow, system.divider.column - 1);
    screen::writeText(system, DividerMark);
}

}  // namespace settings
