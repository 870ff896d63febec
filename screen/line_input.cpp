#include "screen/line_input.h"

#include <cstdint>
#include <vector>

#include "core/keyboard.h"
#include "core/keys.h"
#include "core/system.h"
#include "screen/screen_ops.h"

namespace screen {

namespace {

// Where an echoed character stands on the screen; row 0 once it has scrolled away.
struct Place {
    int row;
    int column;
};

// The line being typed and the cell of each of its characters, so that Backspace blanks
// exactly the cell its character took, also after the echo wrapped or scrolled.
struct TypedLine {
    std::string text;
    std::vector<Place> places;
};

bool printable(std::uint8_t code) {
    return code >= 32;
}

// An echo that scrolled the region moved the earlier characters up with it.
void followScroll(const Console& console, std::vector<Place>& places, std::uint64_t scrolls) {
    for (Place& place : places) {
        if (place.row < console.scrollTop() || place.row > console.scrollBottom()) continue;
        const auto moved = static_cast<std::uint64_t>(place.row - console.scrollTop());
        place.row = scrolls > moved ? 0 : place.row - static_cast<int>(scrolls);
    }
}

void echo(System& system, TypedLine& line, char character) {
    const Console& console = system.console;
    // Before the echo, the cursor reports the cell the character goes to, even during a
    // pending wrap.
    const Place place{console.cursorRow(), console.cursorColumn()};
    const std::uint64_t scrollsBefore = console.scrollCount();
    writeText(system, std::string_view(&character, 1));
    followScroll(console, line.places, console.scrollCount() - scrollsBefore);
    line.text.push_back(character);
    line.places.push_back(place);
}

bool legalCursorRow(const Console& console, int row) {
    return row == Rows || (row >= console.scrollTop() && row <= console.scrollBottom());
}

// Takes the last character off the line and blanks its cell; the cursor goes there.
void eraseLast(System& system, TypedLine& line) {
    if (line.text.empty()) return;
    const Place place = line.places.back();
    line.text.pop_back();
    line.places.pop_back();
    if (place.row == 0 || !legalCursorRow(system.console, place.row)) return;
    moveCursor(system, place.row, place.column);
    writeText(system, " ");
    moveCursor(system, place.row, place.column);
}

}  // namespace

std::string readLine(System& system) {
    TypedLine line;
    for (;;) {
        const core::Key key = core::waitForKey(system);
        if (key == core::KeyEnter) return line.text;
        if (key == core::KeyBackspace) {
            eraseLast(system, line);
        } else if (key == core::KeyEscape) {
            while (!line.text.empty()) eraseLast(system, line);
        } else if (key.size() == 1 && printable(static_cast<std::uint8_t>(key[0]))) {
            echo(system, line, key[0]);
        }
        // Extended keys and the other control keys are ignored.
    }
}

}  // namespace screen
