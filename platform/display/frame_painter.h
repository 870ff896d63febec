// The bytes that take a terminal from what it shows to the next frame.
//
// The painter remembers what it believes the terminal shows (platform/display/shown_cells),
// and the terminal's pen, cursor and scroll region. It sends only the difference:
// - Rows that moved up together (the work area scrolling) are moved by the terminal, as
//   the scroll plan says (platform/display/scroll_plan). Only the rows that came in are
//   then drawn.
// - Changed cells are drawn with the fewest cursor moves and pen changes. Attributes go
//   off only when a cell needs them off, never at the end of a frame.
// - The 80 x 25 screen sits at the terminal's top-left; the rest is in the border colour.
// Pens and erased cells follow platform/display/looks.h; glyphs follow
// platform/display/glyph_set.h, and the painter switches the alternate character set on and
// off as they need. Where the terminal may not move the cursor with attributes on (no
// msgr), they go off before each move.
//
// No I/O: the renderer writes what paint() returns, in one write.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/glyph_set.h"
#include "platform/display/looks.h"
#include "platform/display/scroll_plan.h"
#include "platform/display/shown_cells.h"
#include "platform/display/terminal_caps.h"
#include "platform/display/terminal_frame.h"

namespace platform {

class FramePainter {
public:
    explicit FramePainter(TerminalCaps caps);

    // Sets the terminal's size, at least 80 x 25. The next frame is drawn whole.
    void resize(int rows, int columns);

    // Call when something else has drawn on the terminal: the next frame is drawn whole.
    void forget();

    // Appends to `out` the bytes that make the terminal show `frame`: cells, border,
    // cursor position and visibility.
    void paint(const TerminalFrame& frame, std::string& out);

    const TerminalCaps& caps() const { return caps_; }

private:
    void startWhole(const TerminalFrame& frame, std::string& out);
    void scrollMovedRows(const TerminalFrame& frame, std::string& out);
    void applyScroll(const ScrollStep& step, const TerminalFrame& frame, std::string& out);
    void setRegion(int top, int bottom, std::string& out);
    void paintCells(const TerminalFrame& frame, std::string& out);
    void paintLastTwoCells(int row, const TerminalFrame& frame, std::string& out);
    void insertCharacter(const std::function<void()>& write, std::string& out);
    void paintBorder(int border, std::string& out);
    void showCursor(const TerminalFrame& frame, std::string& out);

    void writeCell(int row, int column, const TerminalCell& cell, std::string& out);
    void selectCharacters(const Glyph& glyph, std::string& out);
    bool drawnAsIs(const Glyph& glyph) const;
    void moveCursor(int row, int column, std::string& out);
    void beforeMove(std::string& out);
    bool rewriteBetween(int row, int from, int to, std::string& fill) const;
    void setPen(const Look& look, const std::optional<TerminalCell>& source, std::string& out);
    void resetPen(std::string& out);
    void cursorPassed(int column);

    std::optional<TerminalCell> scrolledInBlank(const TerminalCell& incoming) const;
    void erased(int row);
    int borderStart(int row) const;

    TerminalCaps caps_;
    GlyphTable glyphs_{};
    std::string plainPen_;        // the terminal's own pen again (platform/display/terminal_caps)
    bool usesAlternate_ = false;  // some glyph is in the alternate character set
    int rows_ = FrameRows;
    int columns_ = FrameColumns;
    bool whole_ = true;  // the next frame is drawn whole

    ShownCells shown_;
    std::vector<std::optional<Look>> borderShown_;  // each terminal row's part beyond the screen

    std::optional<Look> pen_;
    std::optional<TerminalCell> penSource_;  // the cell whose look the pen is
    bool cursorKnown_ = false;
    int cursorRow_ = 0, cursorColumn_ = 0;
    bool regionKnown_ = false;
    int regionTop_ = 0, regionBottom_ = 0;
    std::optional<bool> cursorVisible_;
    std::optional<bool> alternateOn_;  // the terminal is in its alternate character set
};

}  // namespace platform
