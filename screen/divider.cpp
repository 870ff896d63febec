#include "screen/divider.h"

#include <optional>
#include <string>

#include "core/receive_event.h"
#include "core/system.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"

namespace screen {

namespace {

std::string glyphText(const System& system) {
    return std::string(1, static_cast<char>(system.divider.glyph));
}

int dividerColumn(const System& system) {
    return system.divider.column;
}

// True when the move just asked for took place; a refused one has been reported.
bool cursorAt(const System& system, int row, int column) {
    return cursorRow(system) == row && cursorColumn(system) == column;
}

// Bottom row first. The first cell the console refuses (a column off the screen, from a
// hand-edited settings file) is reported once and ends the drawing. So no glyph lands in a
// wrong cell, and the operator answers one message, not 23.
void drawBarCells(System& system) {
    const int column = dividerColumn(system);
    const std::string glyph = glyphText(system);
    for (int row = workBottom; row >= workTop; --row) {
        moveCursor(system, row, column);
        if (!cursorAt(system, row, column)) return;
        writeText(system, glyph);
    }
}

void setForeground(System& system, ColorRole role) {
    setColors(system, screen::colorOf(system, role), std::nullopt);
}

// Puts the glyph back when moveDivider ends, even when a restart unwinds it, so the blank
// never outlives one redraw.
class GlyphRestore {
public:
    explicit GlyphRestore(DividerState& divider) : divider_(divider), saved_(divider.glyph) {}
    ~GlyphRestore() { divider_.glyph = saved_; }
    GlyphRestore(const GlyphRestore&) = delete;
    GlyphRestore& operator=(const GlyphRestore&) = delete;

private:
    DividerState& divider_;
    std::uint8_t saved_;
};

}  // namespace

void drawDivider(System& system) {
    core::receiveEvent(system, system.port.comNumber, core::EventState::Stopped);
    const int column = cursorColumn(system);
    const int row = cursorRow(system);
    setForeground(system, VerticalBar);
    drawBarCells(system);
    setForeground(system, Foreground);
    core::receiveEvent(system, system.port.comNumber, core::EventState::On);
    moveCursor(system, row, column);
}

void repairDividerCell(System& system) {
    if (cursorRow(system) > workBottom) return;
    const int column = cursorColumn(system);
    moveCursor(system, std::nullopt, dividerColumn(system));
    if (cursorColumn(system) != dividerColumn(system)) return;  // refused and reported
    setForeground(system, VerticalBar);
    writeText(system, glyphText(system));
    setForeground(system, Foreground);
    moveCursor(system, std::nullopt, column);
}

void moveDivider(System& system, int oldColumn, int newColumn) {
    {
        GlyphRestore restore(system.divider);
        system.divider.glyph = ' ';
        system.divider.column = static_cast<std::int16_t>(oldColumn);
        drawDivider(system);
    }
    system.divider.column = static_cast<std::int16_t>(newColumn);
    drawDivider(system);
}

}  // namespace screen
