#include "terminal/terminal_mode.h"

#include <algorithm>

#include "core/keyboard.h"
#include "core/system.h"
#include "screen/divider.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "serial/channel.h"
#include "terminal/backspace_entry.h"

namespace terminal {

namespace {

using core::Key;

// Shows the page with its bar and divider, and puts the cursor back where the last visit
// left it.
void enterTerminalPage(System& system) {
    system.currentPage = screen::TerminalPage;
    screen::selectPage(system, screen::TerminalPage);
    screen::drawTerminalBar(system, true);
    screen::drawDivider(system);
    screen::CursorState cursor = system.terminal.terminalCursor;
    cursor.row = std::max(cursor.row, screen::workTop);
    cursor.column = std::max(cursor.column, 1);
    screen::restoreCursor(system, cursor);
}

// Sends the instruction, and again for each Alt-R that follows. Returns the first key that
// is not Alt-R. After Enter the editor has already echoed every key; a repeat is echoed
// here. So the echo is always complete before the first byte goes out.
Key sendInstruction(System& system, Key pendingKey) {
    const std::string& instruction = system.terminal.instructionText;
    for (;;) {
        if (pendingKey == core::KeyRepeat) screen::writeText(system, instruction);
        serial::sendText(system, instruction);  // it ends with its own CR
        screen::repairDividerCell(system);
        pendingKey = core::readKey(system);
        if (pendingKey != core::KeyRepeat) return pendingKey;
    }
}

}  // namespace

void terminalMode(System& system) {
    enterTerminalPage(system);
    TerminalState& terminal = system.terminal;
    Key pendingKey;
    terminal.instructionText.clear();
    constexpr int minColumn = 1;
    for (;;) {
        editInstruction(system, pendingKey, terminal.instructionText, minColumn);
        if (pendingKey == core::KeyQuit) break;
        // The key after a send is the first of the next instruction.
        pendingKey = sendInstruction(system, pendingKey);
        if (pendingKey == core::KeyQuit) break;
    }
    terminal.terminalCursor = screen::cursorState(system);
}

void editInstruction(System& system, core::Key& pendingKey, std::string& instructionText,
                     int minColumn) {
    screen::showCursor(system, true);
    system.terminal.lastInstruction = instructionText;
    // The first key is taken as it is, whatever it is: a Backspace here is the byte 8.
    instructionText = pendingKey;
    for (;;) {
        screen::writeText(system, pendingKey);
        if (pendingKey == core::KeyEnter) return;
        pendingKey = core::readKey(system);
        if (pendingKey == core::KeyQuit) return;
        if (pendingKey == core::KeyBackspace) {
            backspaceEntry(system, instructionText, pendingKey, minColumn);
        } else if (pendingKey == core::KeyRepeat) {
            // What was typed stays on the screen and is dropped.
            instructionText = system.terminal.lastInstruction;
            screen::writeLine(system);
            return;
        } else {
            instructionText += pendingKey;
        }
    }
}

}  // namespace terminal
