/*
 * Runs the menu as a loop: draw the page, take one key, call the chosen activity, and start again
 * when it returns. Activities need not restore the menu, since each pass redraws it at the
 * position kept in menuCursor.
 */
#include "app/main_menu.h"

#include <string_view>

#include "core/keyboard.h"
#include "core/keys.h"
#include "core/system.h"
#include "filemode/file_mode.h"
#include "screen/divider.h"
#include "screen/help.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "serial/port_setup.h"
#include "settings/color_editor.h"
#include "terminal/terminal_mode.h"

namespace app {

namespace {

inline constexpr std::string_view ConfirmExitText = " press <Esc> again to confirm exit";

// Shows the menu page with its bar and divider, clears the prompt line, keeps the cursor.
void showMenu(System& system) {
    system.currentPage = screen::MenuPage;
    screen::selectPage(system, screen::MenuPage);
    screen::CursorPosition& cursor = system.menuCursor;
    // Opening and at once closing the prompt wipes what a refused quit left there, as
    // quitConfirmed opens it without closing it.
    screen::openPrompt(system, cursor.row, cursor.column);
    screen::closePrompt(system, cursor.row, cursor.column);
    screen::moveCursor(system, cursor.row, cursor.column);
    screen::drawMenuBar(system, true);
    screen::drawDivider(system);
}

core::Key nextMenuKey(System& system) {
    if (system.keyboard.switchRequested) {
        // Cleared before the selection is used, or the menu would enter the same activity again on
        // each return.
        system.keyboard.switchRequested = false;
        return system.keyboard.pendingSelection;
    }
    return core::readKey(system);
}

// Leaves the cursor on the prompt line when the answer is not a second quit key.
bool quitConfirmed(System& system) {
    screen::openPrompt(system, system.menuCursor.row, system.menuCursor.column);
    screen::writeText(system, ConfirmExitText);
    // Any other key is used up by the refusal: T here does not start terminal mode.
    return core::readKey(system) == core::KeyQuit;
}

}  // namespace

void mainMenuLoop(System& system) {
    for (;;) {
        showMenu(system);
        const core::Key key = nextMenuKey(system);
        if (key == "T") {
            terminal::terminalMode(system);
        } else if (key == "F") {
            filemode::fileModeLoop(system);
        } else if (key == "B") {
            // Draws the bar in its other state while the dialog has the keys; the next showMenu
            // sets it back.
            screen::drawMenuBar(system, false);
            serial::setUpPort(system);
        } else if (key == "H") {
            screen::showGeneralHelp(system);
        } else if (key == "S") {
            settings::colorEditor(system);
        } else if (key == core::KeyQuit) {
            // The loop's only return. A restart leaves by an exception instead, passing through
            // here to runProgram.
            if (quitConfirmed(system)) return;
        } else {
            screen::beep(system);
        }
    }
}

}  // namespace app
