/*
 * Passes each screen operation to the system's console model and turns a nonzero result into an
 * error report. Operations that can fail go through one helper, while cursor queries, clearing,
 * the bell and cursor visibility have no code to check.
 */
#include "screen/screen_ops.h"

#include "core/error_codes.h"
#include "core/system.h"
#include "screen/error_message.h"

namespace screen {

// The console model keeps its failure code to itself; it is the system's code 5.
static_assert(IllegalFunctionCall == core::IllegalFunctionCall);

namespace {

// Code 0 means success, so the error handler is entered only on failure.
void report(System& system, int code) {
    if (code != 0) reportError(system, code);
}

}  // namespace

void selectPage(System& system, int page) {
    report(system, system.console.selectPage(page));
}

void moveCursor(System& system, std::optional<int> row, std::optional<int> column) {
    report(system, system.console.moveCursor(row, column));
}

int cursorRow(const System& system) {
    return system.console.cursorRow();
}

int cursorColumn(const System& system) {
    return system.console.cursorColumn();
}

CursorState cursorState(const System& system) {
    return system.console.cursorState();
}

// Unlike moveCursor, this takes a whole CursorState, so a pending wrap can be restored too.
void restoreCursor(System& system, const CursorState& state) {
    report(system, system.console.restoreCursor(state));
}

// An empty optional stands for a colour to leave alone, as when a title bar changes only its
// foreground between pieces.
void setColors(System& system, std::optional<int> foreground, std::optional<int> background,
               std::optional<int> border) {
    report(system, system.console.setColors(foreground, background, border));
}

void setScrollRegion(System& system, int top, int bottom) {
    report(system, system.console.setScrollRegion(top, bottom));
}

void writeText(System& system, std::string_view text) {
    report(system, system.console.writeText(text));
}

void writeLine(System& system, std::string_view text) {
    report(system, system.console.writeLine(text));
}

void writeFromColumn(System& system, std::string_view text, int leftColumn) {
    report(system, system.console.writeFromColumn(text, leftColumn));
}

void clearScreen(System& system) {
    system.console.clearScreen();
}

void beep(System& system) {
    system.console.beep();
}

void showCursor(System& system, bool visible) {
    system.console.setCursorVisible(visible);
}

}  // namespace screen
