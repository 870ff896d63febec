/*
 * Brings the console to a known state before a screen test and reads it back afterwards. Colours
 * go through the system's settings, page set-up through the screen operations on the selected
 * page, and the pattern and the snapshot straight to and from a page's cells. A test can compare
 * snapshots taken before and after the work it checks.
 */
#include "tests/support/screen_setup.h"

#include <cstddef>
#include <cstdint>

#include "core/system.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "settings/settings_file.h"

namespace support {

void useDistinctColors(System& system) {
    auto& colors = system.settings.colors;
    colors[screen::CommandLineHilite] = 12;
    colors[screen::CommandLineText] = 10;
    colors[screen::CommandLineBackground] = 11;
    colors[screen::Foreground] = 14;
    colors[screen::Background] = 1;
    colors[screen::WindowText] = 9;
    colors[screen::WindowBackground] = 5;
    colors[screen::VerticalBar] = 13;
    colors[screen::PromptLineText] = 0;
    colors[screen::PromptLineBackground] = 6;
    colors[screen::Border] = 2;
    // Comes after the whole table is filled, so that it works from the new values.
    settings::applyColors(system);
}

void preparePages(System& system, int page, int row, int column) {
    for (int each : {screen::TerminalPage, screen::FilePage, screen::MenuPage}) {
        screen::selectPage(system, each);
        // The colours are set before the clear so that the blanks take them.
        screen::workColors(system);
        screen::clearScreen(system);
    }
    screen::selectPage(system, page);
    screen::setScrollRegion(system, screen::workTop, screen::workBottom);
    screen::workColors(system);
    screen::moveCursor(system, row, column);
}

void fillWithPattern(System& system, int page) {
    screen::PageCells cells{};
    for (std::size_t index = 0; index < cells.size(); ++index) {
        // The cycles differ in length, so neighbouring cells differ. Cell 91 gets '"' (91 % 90 =
        // 1), foreground 11, background 5 (13 % 8) and blinks, as 91 is 7 times 13.
        cells[index].character = static_cast<std::uint8_t>('!' + index % 90);
        cells[index].foreground = static_cast<std::uint8_t>(index % 16);
        cells[index].background = static_cast<std::uint8_t>(index / 7 % 8);
        cells[index].blink = index % 13 == 0;
    }
    system.console.writePageCells(page, cells);
}

screen::PageCells pageCells(const System& system, int page) {
    screen::PageCells cells{};
    system.console.readPageCells(page, cells);
    return cells;
}

}  // namespace support
