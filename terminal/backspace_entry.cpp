#include "terminal/backspace_entry.h"

#include <algorithm>
#include <optional>

#include "screen/screen_ops.h"

namespace terminal {

void backspaceEntry(System& system, std::string& text, core::Key& key, int minColumn) {
    // After a character in column 80 the cursor reports column 1, so the step lands on
    // minColumn of the row just written and the whole entry is given up.
    const int column = std::max(screen::cursorColumn(system) - 1, minColumn);
    screen::moveCursor(system, std::nullopt, column);
    screen::writeText(system, " ");
    screen::moveCursor(system, std::nullopt, column);
    if (minColumn < column) {
        if (!text.empty()) text.pop_back();
    } else {
        text.clear();
    }
    key.clear();
}

}  // namespace terminal
