// The console operations as the activities call them. Each works on the system's console
// model and reports a failure (a row, column, colour or page out of range: code 5) to the
// error handler; the caller then goes on with its next step.
#pragma once

#include <optional>
#include <string_view>

#include "screen/console.h"

struct System;

namespace screen {

void selectPage(System& system, int page);
void moveCursor(System& system, std::optional<int> row, std::optional<int> column);
int cursorRow(const System& system);
int cursorColumn(const System& system);
CursorState cursorState(const System& system);
void restoreCursor(System& system, const CursorState& state);
void setColors(System& system, std::optional<int> foreground, std::optional<int> background,
               std::optional<int> border = std::nullopt);
void setScrollRegion(System& system, int top, int bottom);
void writeText(System& system, std::string_view text);
void writeLine(System& system, std::string_view text = {});
void writeFromColumn(System& system, std::string_view text, int leftColumn);
void clearScreen(System& system);
void beep(System& system);
void showCursor(System& system, bool visible);

}  // namespace screen
