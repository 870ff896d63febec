#include "platform/display/frame_painter.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// The most cells rewritten instead of moving the cursor over them.
constexpr int RewriteLimit = 8;

void keepShorter(std::string& best, std::string candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
}

}  // namespace

FramePainter::FramePainter(TerminalCaps caps)
    : caps_(std::move(caps)), glyphs_(glyphTable(caps_)), plainPen_(plainPen(caps_)) {
    usesAlternate_ = std::any_of(glyphs_.begin(), glyphs_.end(),
                                 [](const Glyph& glyph) { return glyph.alternate; });
    resize(FrameRows, FrameColumns);
}

void FramePainter::resize(int rows, int columns) {
    rows_ = std::max(rows, FrameRows);
    columns_ = std::max(columns, FrameColumns);
    borderShown_.assign(static_cast<std::size_t>(rows_), std::nullopt);
    forget();
}

void FramePainter::forget() {
    whole_ = true;
    shown_.forgetAll();
    std::fill(borderShown_.begin(), borderShown_.end(), std::nullopt);
    pen_.reset();
    penSource_.reset();
    cursorKnown_ = false;
    regionKnown_ = false;
    cursorVisible_.reset();
    alternateOn_.reset();
}

void FramePainter::paint(const TerminalFrame& frame, std::string& out) {
    if (whole_) {
        startWhole(frame, out);
    } else {
        scrollMovedRows(frame, out);
    }
    paintCells(frame, out);
    paintBorder(frame.border, out);
    moveCursor(frame.cursorRow - 1, frame.cursorColumn - 1, out);
    showCursor(frame, out);
}

// Clears the whole terminal in the work area's colours, so its blanks need no drawing,
// and makes the scroll region the whole screen.
void FramePainter::startWhole(const TerminalFrame& frame, std::string& out) {
    whole_ = false;
    if (usesAlternate_) out += caps_.enableGraphics;
    if (!caps_.scrollRegion.empty()) setRegion(0, rows_ - 1, out);
    if (caps_.clearScreen.empty()) return;  // every cell is drawn: all are unknown
    const TerminalCell& typical = frame.cells[cellIndex(1, 0)];
    setPen(blankingLook(caps_.depth, typical), typical, out);
    out += caps_.clearScreen;
    cursorKnown_ = true;
    cursorRow_ = cursorColumn_ = 0;
    for (int row = 0; row < rows_; ++row) erased(row);
}

void FramePainter::scrollMovedRows(const TerminalFrame& frame, std::string& out) {
    if (!caps_.canScrollRegion() && !caps_.canInsertAndDeleteLines()) return;
    const auto blank = [this](const TerminalCell& incoming) { return scrolledInBlank(incoming); };
    for (const ScrollStep& step : planScrolls(shown_, frame.cells, blank))
        applyScroll(step, frame, out);
}

// What a row brought in by a scroll shows: blanks made with the blanking look of the
// frame's incoming cell, the pen applyScroll sets.
std::optional<TerminalCell> FramePainter::scrolledInBlank(const TerminalCell& incoming) const {
    return erasedCell(caps_.depth, caps_.eraseInColor, blankingLook(caps_.depth, incoming),
                      incoming);
}

void FramePainter::applyScroll(const ScrollStep& step, const TerminalFrame& frame,
                               std::string& out) {
    // The rows that come in are blanked in the colours of the first of them.
    const TerminalCell& incoming = incomingCell(frame.cells, step);
    if (caps_.canScrollRegion()) {
        if (!regionKnown_ || regionTop_ != step.top || regionBottom_ != step.bottom)
            setRegion(step.top, step.bottom, out);
        moveCursor(step.bottom, 0, out);
        setPen(blankingLook(caps_.depth, incoming), incoming, out);
        out += scrollUp(caps_, step.count);
        cursorKnown_ = false;
        // A character in the last column of the region's bottom row would scroll it, so
        // the region goes back to the whole screen at once.
        if (caps_.lastCellScrolls()) setRegion(0, rows_ - 1, out);
    } else {
        // Deleting at the top and inserting above the bottom leaves the rows below as
        // they were.
        moveCursor(step.top, 0, out);
        setPen(blankingLook(caps_.depth, incoming), incoming, out);
        out += deleteLines(caps_, step.count);
        cursorKnown_ = false;
        moveCursor(step.bottom - step.count + 1, 0, out);
        out += insertLines(caps_, step.count);
        cursorKnown_ = false;
    }
    shown_.scrollUp(step.top, step.bottom, step.count, scrolledInBlank(incoming));
    for (int row = step.top; row + step.count <= step.bottom; ++row) {
        const int from = row + step.count;
        borderShown_[static_cast<std::size_t>(row)] = borderShown_[static_cast<std::size_t>(from)];
    }
    for (int row = step.bottom - step.count + 1; row <= step.bottom; ++row) {
        borderShown_[static_cast<std::size_t>(row)] = erasedLook(caps_.eraseInColor, pen_);
    }
}

// Sets the scroll region; the terminal then puts the cursor home.
void FramePainter::setRegion(int top, int bottom, std::string& out) {
    beforeMove(out);
    out += setScrollRegion(caps_, top, bottom);
    regionKnown_ = true;
    regionTop_ = top;
    regionBottom_ = bottom;
    cursorKnown_ = false;
}

void FramePainter::paintCells(const TerminalFrame& frame, std::string& out) {
    const bool lastCellScrolls =
        caps_.lastCellScrolls() && rows_ == FrameRows && columns_ == FrameColumns;
    for (int row = 0; row < FrameRows; ++row) {
        if (shown_.rowShows(row, frame.cells, row)) continue;
        for (int column = 0; column < FrameColumns; ++column) {
            const std::size_t index = cellIndex(row, column);
            const TerminalCell& cell = frame.cells[index];
            if (shown_.shows(index, cell)) continue;
            if (lastCellScrolls && row == FrameRows - 1 && column >= FrameColumns - 2) {
                paintLastTwoCells(row, frame, out);
                break;
            }
            writeCell(row, column, cell, out);
        }
    }
}

// The bottom-right cell, on a terminal that scrolls when it is written: the cell is
// written one to the left, then pushed into place by inserting its neighbour. On a
// terminal that cannot insert, the cell stays as it is.
void FramePainter::paintLastTwoCells(int row, const TerminalFrame& frame, std::string& out) {
    const int last = FrameColumns - 1;
    const TerminalCell& lastCell = frame.cells[cellIndex(row, last)];
    const TerminalCell& neighbour = frame.cells[cellIndex(row, last - 1)];
    if (caps_.canInsertCharacter()) {
        writeCell(row, last - 1, lastCell, out);
        moveCursor(row, last - 1, out);
        insertCharacter([&] { writeCell(row, last - 1, neighbour, out); }, out);
        cursorKnown_ = false;
    } else {
        writeCell(row, last - 1, neighbour, out);
    }
    shown_.remember(cellIndex(row, last), lastCell);
}

// Writes a character where the cursor stands, pushing the one there to the right.
void FramePainter::insertCharacter(const std::function<void()>& write, std::string& out) {
    const std::string insert = insertOneCharacter(caps_);
    if (!insert.empty()) {
        out += insert;
        write();
    } else {
        out += caps_.enterInsertMode;
        write();
        out += caps_.exitInsertMode;
    }
}

void FramePainter::paintBorder(int border, std::string& out) {
    const Look want = borderLook(caps_.depth, border);
    const bool byErasing =
        caps_.eraseInColor && !caps_.eraseToLineEnd.empty() && want.attributes == 0;
    for (int row = 0; row < rows_; ++row) {
        const int start = borderStart(row);
        std::optional<Look>& shown = borderShown_[static_cast<std::size_t>(row)];
        if (start >= columns_ || shown == want) continue;
        moveCursor(row, start, out);
        setPen(want, std::nullopt, out);
        if (byErasing) {
            out += caps_.eraseToLineEnd;
        } else if (row == rows_ - 1 && caps_.lastCellScrolls()) {
            // As for the screen's last cell: the blank is written one to the left and
            // pushed into place.
            const auto blanks = static_cast<std::size_t>(columns_ - 1 - start);
            out.append(blanks, ' ');
            cursorColumn_ = columns_ - 1;
            if (caps_.canInsertCharacter() && blanks > 0) {
                moveCursor(row, columns_ - 2, out);
                setPen(want, std::nullopt, out);  // again, where the move took attributes off
                insertCharacter([&] { out += ' '; }, out);
            }
            cursorKnown_ = false;
        } else {
            out.append(static_cast<std::size_t>(columns_ - start), ' ');
            cursorKnown_ = false;
        }
        shown = want;
    }
}

void FramePainter::showCursor(const TerminalFrame& frame, std::string& out) {
    if (cursorVisible_ == frame.cursorVisible) return;
    out += frame.cursorVisible ? caps_.cursorNormal : caps_.cursorInvisible;
    cursorVisible_ = frame.cursorVisible;
}

void FramePainter::writeCell(int row, int column, const TerminalCell& cell, std::string& out) {
    moveCursor(row, column, out);
    setPen(cellLook(caps_.depth, cell), cell, out);
    const Glyph& glyph = glyphs_[cell.character];
    selectCharacters(glyph, out);
    out.append(glyph.bytes, glyph.length);
    shown_.remember(cellIndex(row, column), cell);
    cursorPassed(column);
}

// Switches the alternate character set on or off as the glyph needs.
void FramePainter::selectCharacters(const Glyph& glyph, std::string& out) {
    if (drawnAsIs(glyph)) return;
    out += glyph.alternate ? caps_.enterGraphics : caps_.exitGraphics;
    alternateOn_ = glyph.alternate;
}

// True when the glyph's bytes draw it in the terminal's current character set. A blank
// is a blank in either set.
bool FramePainter::drawnAsIs(const Glyph& glyph) const {
    if (!usesAlternate_ || (glyph.length == 1 && glyph.bytes[0] == ' ')) return true;
    return alternateOn_ == glyph.alternate;
}

// After a character in `column` the cursor is right of it. After the terminal's last
// column its place is unknown (wrapped, or waiting to wrap).
void FramePainter::cursorPassed(int column) {
    if (column + 1 >= columns_) {
        cursorKnown_ = false;
    } else {
        cursorColumn_ = column + 1;
    }
}

void FramePainter::moveCursor(int row, int column, std::string& out) {
    if (cursorKnown_ && cursorRow_ == row && cursorColumn_ == column) return;
    beforeMove(out);
    std::string best = moveTo(caps_, row, column);
    if (cursorKnown_ && cursorRow_ == row) {
        if (column > cursorColumn_) {
            std::string fill;
            if (rewriteBetween(row, cursorColumn_, column, fill))
                keepShorter(best, std::move(fill));
            keepShorter(best, moveRight(caps_, column - cursorColumn_));
        }
        keepShorter(best, moveToColumn(caps_, column));
    }
    out += best;
    cursorKnown_ = true;
    cursorRow_ = row;
    cursorColumn_ = column;
}

// Before a control that moves the cursor. On a terminal that may not move with
// attributes on, the whole pen is reset. With attributes off, colours may stay: a clear
// moves the cursor home in the colours it blanks with.
void FramePainter::beforeMove(std::string& out) {
    if (caps_.moveInAttributes || (pen_ && pen_->attributes == 0)) return;
    resetPen(out);
}

// True, with their bytes appended to `fill`, when the current pen draws the shown cells
// from `from` up to `to` as they are. Writing them again moves the cursor as well as a
// control would.
bool FramePainter::rewriteBetween(int row, int from, int to, std::string& fill) const {
    if (!pen_ || to - from > RewriteLimit || row >= FrameRows || to > FrameColumns) return false;
    for (int column = from; column < to; ++column) {
        const std::size_t index = cellIndex(row, column);
        if (!shown_.known(index) || cellLook(caps_.depth, shown_.at(index)) != *pen_) return false;
        const Glyph& glyph = glyphs_[shown_.at(index).character];
        if (!drawnAsIs(glyph)) return false;
        fill.append(glyph.bytes, glyph.length);
    }
    return true;
}

// Attributes go off only when the new look lacks one that is on, and then all at once,
// colours included. Colours change only when they differ.
void FramePainter::setPen(const Look& look, const std::optional<TerminalCell>& source,
                          std::string& out) {
    penSource_ = source;
    if (pen_ == look) return;
    Look now = pen_.value_or(Look{});
    const bool reset = !pen_ || (now.attributes & ~look.attributes) != 0 ||
                       (look.foreground < 0 && now.foreground >= 0) ||
                       (look.background < 0 && now.background >= 0);
    if (reset) {
        resetPen(out);
        now = Look{};
    }
    const std::uint8_t added = look.attributes & ~now.attributes;
    if (added & LookBold) out += caps_.bold;
    if (added & LookBlink) out += caps_.blink;
    if (added & LookReverse) out += caps_.reverse;
    if (look.foreground >= 0 && look.foreground != now.foreground)
        out += setForeground(caps_, look.foreground);
    if (look.background >= 0 && look.background != now.background)
        out += setBackground(caps_, look.background);
    pen_ = look;
}

// The terminal's own pen: no attributes, its own colours.
void FramePainter::resetPen(std::string& out) {
    out += plainPen_;
    pen_ = Look{};
    if (usesAlternate_) {
        alternateOn_ = caps_.resetEndsGraphics() ? std::optional<bool>(false) : std::nullopt;
    }
}

// Records a terminal row just erased: its cells, and its border part, look as
// erasedLook says for the current pen.
void FramePainter::erased(int row) {
    if (row < FrameRows) {
        shown_.blankRow(row, erasedCell(caps_.depth, caps_.eraseInColor, pen_, penSource_));
    }
    borderShown_[static_cast<std::size_t>(row)] = erasedLook(caps_.eraseInColor, pen_);
}

// The column where a terminal row's border part begins: right of the screen on the
// screen's rows, and the whole row below it.
int FramePainter::borderStart(int row) const {
    return row < FrameRows ? FrameColumns : 0;
}

}  // namespace platform
