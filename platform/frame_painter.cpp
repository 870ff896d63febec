#include "platform/frame_painter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace platform {

namespace {

// PC colour order: black, blue, green, cyan, red, magenta, brown, light grey.
constexpr std::int16_t DarkColorOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::int16_t terminalColor(int pcColor) {
    return static_cast<std::int16_t>(DarkColorOfPc[pcColor & 7] + (pcColor >= 8 ? 8 : 0));
}

// How light each PC colour looks (0-255, its luma), for a terminal without colours.
constexpr int LightnessOfPc[16] = {0,  19,  100, 119, 51,  70,  101, 170,
                                   85, 104, 185, 204, 136, 155, 236, 255};
constexpr int MidGrey = 128;

// Black, dark grey and light grey are the terminal's own text; the others stand out.
bool standsOut(int pcColor) {
    return pcColor != 0 && pcColor != 7 && pcColor != 8;
}

// A scroll is worth its few bytes once it spares this many cells.
constexpr int MinimumScrollGain = 8;
// Rows may move more than once in a frame (replies in two places); no more often.
constexpr int ScrollsPerFrame = 3;
// Bands looked at in a frame, at most: a frame of many like rows has many.
constexpr int MaximumSeeds = 48;
// Cells rewritten rather than moved over, at most.
constexpr int RewriteLimit = 8;

std::size_t indexOf(int row, int column) {
    return static_cast<std::size_t>(row) * FrameColumns + static_cast<std::size_t>(column);
}

const TerminalCell* rowOf(const std::array<TerminalCell, FrameCells>& cells, int row) {
    return cells.data() + indexOf(row, 0);
}

bool sameRow(const TerminalCell* a, const TerminalCell* b) {
    static_assert(sizeof(TerminalCell) == 4, "cells are compared as bytes");
    return std::memcmp(a, b, sizeof(TerminalCell) * FrameColumns) == 0;
}

// The pen for a control that blanks cells (a clear, a scroll, lines deleted or inserted):
// the cell's colours and no attributes. Terminals differ in whether such blanks take the
// pen's reverse, bold or blinking; without them every terminal blanks alike.
Look blankingLook(ColorDepth depth, const TerminalCell& cell) {
    Look look = cellLook(depth, cell);
    look.attributes = 0;
    return look;
}

void keepShorter(std::string& best, std::string candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
}

}  // namespace

Look cellLook(ColorDepth depth, const TerminalCell& cell) {
    Look look;
    if (cell.blink) look.attributes |= LookBlink;
    switch (depth) {
        case ColorDepth::Sixteen:
            look.foreground = terminalColor(cell.foreground);
            look.background = terminalColor(cell.background);
            break;
        case ColorDepth::Eight:
            if (cell.foreground >= 8) look.attributes |= LookBold;
            look.foreground = terminalColor(cell.foreground & 7);
            look.background = terminalColor(cell.background & 7);
            break;
        case ColorDepth::None:
            if (standsOut(cell.foreground & 15)) look.attributes |= LookBold;
            if (LightnessOfPc[cell.background & 7] > LightnessOfPc[cell.foreground & 15])
                look.attributes |= LookReverse;
            break;
    }
    return look;
}

Look borderLook(ColorDepth depth, int border) {
    Look look;
    switch (depth) {
        case ColorDepth::Sixteen: look.background = terminalColor(border); break;
        case ColorDepth::Eight: look.background = terminalColor(border & 7); break;
        case ColorDepth::None:
            if (LightnessOfPc[border & 15] > MidGrey) look.attributes = LookReverse;
            return look;
    }
    look.foreground = look.background;
    return look;
}

FramePainter::FramePainter(TerminalCaps caps) : caps_(std::move(caps)), glyphs_(glyphTable(caps_)) {
    usesAlternate_ = std::any_of(glyphs_.begin(), glyphs_.end(),
                                 [](const Glyph& glyph) { return glyph.alternate; });
    resetEndsAlternate_ = !caps_.exitGraphics.empty() &&
                          caps_.attributesOff.find(caps_.exitGraphics) != std::string::npos;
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
    known_.fill(false);
    unknownInRow_.fill(FrameColumns);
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

// The whole terminal cleared in the colours of the work area, so that its blanks need
// no drawing; the scroll region the whole screen.
void FramePainter::startWhole(const TerminalFrame& frame, std::string& out) {
    whole_ = false;
    if (usesAlternate_) out += caps_.enableGraphics;
    if (!caps_.scrollRegion.empty()) {
        out += setScrollRegion(caps_, 0, rows_ - 1);
        regionKnown_ = true;
        regionTop_ = 0;
        regionBottom_ = rows_ - 1;
        cursorKnown_ = false;
    }
    if (caps_.clearScreen.empty()) return;  // every cell is drawn: all are unknown
    const TerminalCell& typical = frame.cells[indexOf(1, 0)];
    setPen(blankingLook(caps_.depth, typical), typical, out);
    out += caps_.clearScreen;
    cursorKnown_ = true;
    cursorRow_ = cursorColumn_ = 0;
    for (int row = 0; row < rows_; ++row) erased(row);
}

void FramePainter::scrollMovedRows(const TerminalFrame& frame, std::string& out) {
    if (!caps_.canScrollRegion() && !caps_.canInsertAndDeleteLines()) return;
    for (int turn = 0; turn < ScrollsPerFrame; ++turn) {
        const Scroll scroll = bestScroll(frame);
        if (scroll.gain < MinimumScrollGain) return;
        applyScroll(scroll, frame, out);
    }
}

// The band of rows that, moved up by some count, leaves the fewest cells to draw. A
// band starts where a row that differs now is shown exactly some rows further down; it
// reaches as far down as pays, the rows that come in at its bottom counted as blanks in
// their own colours. Only upward moves: the screen scrolls no other way.
FramePainter::Scroll FramePainter::bestScroll(const TerminalFrame& frame) const {
    constexpr int Unknown = -1;
    std::array<int, FrameRows> toDraw{};
    std::array<int, FrameRows> asBlank;  // cells to draw were the row blanked; counted when needed
    asBlank.fill(Unknown);
    const auto blankCost = [&](int row) {
        int& cost = asBlank[static_cast<std::size_t>(row)];
        if (cost == Unknown) {
            const TerminalCell& first = frame.cells[indexOf(row, 0)];
            const TerminalCell blank{' ', first.foreground, first.background, false};
            cost = 0;
            for (int column = 0; column < FrameColumns; ++column)
                cost += frame.cells[indexOf(row, column)] == blank ? 0 : 1;
        }
        return cost;
    };
    int differing = 0;
    for (int row = 0; row < FrameRows; ++row) {
        const bool shown = rowShown(frame, row);
        toDraw[static_cast<std::size_t>(row)] = shown ? 0 : cellsToDraw(frame, row, row);
        differing += shown ? 0 : 1;
    }
    Scroll best;
    if (differing < 2) return best;
    std::array<int, FrameRows> moved{};
    int seeds = 0;
    for (int top = 0; top < FrameRows - 1; ++top) {
        if (toDraw[static_cast<std::size_t>(top)] == 0) continue;
        // The rows a band found here moves exactly: a band starting among them is part of it.
        int exactUntil = top;
        for (int count = 1; top + count < FrameRows && seeds < MaximumSeeds; ++count) {
            if (!rowShownAt(frame, top, top + count)) continue;
            // A row a blank would show costs nothing to draw: no reason to move it.
            if (blankCost(top) == 0) break;
            ++seeds;
            for (int row = top; row + count < FrameRows; ++row) {
                const int cells = cellsToDraw(frame, row, row + count);
                moved[static_cast<std::size_t>(row)] = cells;
                if (cells == 0 && row == exactUntil + 1) exactUntil = row;
            }
            // The band's bottom row: rows top..bottom-count moved, the rest blanked.
            for (int bottom = top + count; bottom < FrameRows; ++bottom) {
                int gain = 0;
                for (int row = top; row <= bottom; ++row) {
                    const auto at = static_cast<std::size_t>(row);
                    gain += toDraw[at] - (row + count <= bottom ? moved[at] : blankCost(row));
                }
                if (gain > best.gain) best = {top, bottom, count, gain};
            }
        }
        top = exactUntil;
    }
    return best;
}

void FramePainter::applyScroll(const Scroll& scroll, const TerminalFrame& frame, std::string& out) {
    // The rows that come in are blanked in the colours of the first of them.
    const TerminalCell& incoming = frame.cells[indexOf(scroll.bottom - scroll.count + 1, 0)];
    if (caps_.canScrollRegion()) {
        if (!regionKnown_ || regionTop_ != scroll.top || regionBottom_ != scroll.bottom) {
            out += setScrollRegion(caps_, scroll.top, scroll.bottom);
            regionKnown_ = true;
            regionTop_ = scroll.top;
            regionBottom_ = scroll.bottom;
            cursorKnown_ = false;
        }
        moveCursor(scroll.bottom, 0, out);
        setPen(blankingLook(caps_.depth, incoming), incoming, out);
        out += scrollUp(caps_, scroll.count);
        cursorKnown_ = false;
        // Without the wrap glitch a character in the last column of the region's bottom
        // row would scroll it: the region is the whole screen again at once.
        if (caps_.autoMargins && !caps_.wrapGlitch) {
            out += setScrollRegion(caps_, 0, rows_ - 1);
            regionTop_ = 0;
            regionBottom_ = rows_ - 1;
        }
    } else {
        // Deleting at the top and inserting above the bottom leaves the rows below as
        // they were.
        moveCursor(scroll.top, 0, out);
        setPen(blankingLook(caps_.depth, incoming), incoming, out);
        out += deleteLines(caps_, scroll.count);
        cursorKnown_ = false;
        moveCursor(scroll.bottom - scroll.count + 1, 0, out);
        out += insertLines(caps_, scroll.count);
        cursorKnown_ = false;
    }
    for (int row = scroll.top; row + scroll.count <= scroll.bottom; ++row) {
        const int from = row + scroll.count;
        std::copy_n(shown_.begin() + static_cast<std::ptrdiff_t>(indexOf(from, 0)), FrameColumns,
                    shown_.begin() + static_cast<std::ptrdiff_t>(indexOf(row, 0)));
        std::copy_n(known_.begin() + static_cast<std::ptrdiff_t>(indexOf(from, 0)), FrameColumns,
                    known_.begin() + static_cast<std::ptrdiff_t>(indexOf(row, 0)));
        unknownInRow_[static_cast<std::size_t>(row)] =
            unknownInRow_[static_cast<std::size_t>(from)];
        borderShown_[static_cast<std::size_t>(row)] = borderShown_[static_cast<std::size_t>(from)];
    }
    for (int row = scroll.bottom - scroll.count + 1; row <= scroll.bottom; ++row) erased(row);
}

void FramePainter::paintCells(const TerminalFrame& frame, std::string& out) {
    const bool lastCellScrolls =
        caps_.lastCellScrolls() && rows_ == FrameRows && columns_ == FrameColumns;
    for (int row = 0; row < FrameRows; ++row) {
        if (rowShown(frame, row)) continue;
        for (int column = 0; column < FrameColumns; ++column) {
            const std::size_t index = indexOf(row, column);
            const TerminalCell& cell = frame.cells[index];
            if (known_[index] && shown_[index] == cell) continue;
            if (lastCellScrolls && row == FrameRows - 1 && column >= FrameColumns - 2) {
                paintLastTwoCells(row, frame, out);
                break;
            }
            writeCell(row, column, cell, out);
        }
    }
}

// The terminal's bottom-right cell, on a terminal that would scroll when it is written:
// it is written one to the left and pushed into place by inserting its neighbour. A
// terminal that cannot insert keeps it as it is.
void FramePainter::paintLastTwoCells(int row, const TerminalFrame& frame, std::string& out) {
    const int last = FrameColumns - 1;
    const TerminalCell& lastCell = frame.cells[indexOf(row, last)];
    const TerminalCell& neighbour = frame.cells[indexOf(row, last - 1)];
    if (canInsertCharacter()) {
        writeCell(row, last - 1, lastCell, out);
        moveCursor(row, last - 1, out);
        insertCharacter([&] { writeCell(row, last - 1, neighbour, out); }, out);
        cursorKnown_ = false;
    } else {
        writeCell(row, last - 1, neighbour, out);
    }
    remember(indexOf(row, last), lastCell);
}

bool FramePainter::canInsertCharacter() const {
    return !insertOneCharacter(caps_).empty() ||
           (!caps_.enterInsertMode.empty() && !caps_.exitInsertMode.empty());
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
            // As for the screen's own last cell: the blank goes in one to the left and
            // is pushed into place.
            const auto blanks = static_cast<std::size_t>(columns_ - 1 - start);
            out.append(blanks, ' ');
            cursorColumn_ = columns_ - 1;
            if (canInsertCharacter() && blanks > 0) {
                moveCursor(row, columns_ - 2, out);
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
    remember(indexOf(row, column), cell);
    cursorPassed(column);
}

// The alternate character set on or off as the glyph needs it.
void FramePainter::selectCharacters(const Glyph& glyph, std::string& out) {
    if (drawnAsIs(glyph)) return;
    out += glyph.alternate ? caps_.enterGraphics : caps_.exitGraphics;
    alternateOn_ = glyph.alternate;
}

// Whether the glyph's bytes draw it in the character set the terminal is in: a blank is
// a blank in either.
bool FramePainter::drawnAsIs(const Glyph& glyph) const {
    if (!usesAlternate_ || (glyph.length == 1 && glyph.bytes[0] == ' ')) return true;
    return alternateOn_ == glyph.alternate;
}

// After a character in `column`: the cursor stands right of it, or nowhere known after
// the terminal's last column (wrapped, or waiting to wrap).
void FramePainter::cursorPassed(int column) {
    if (column + 1 >= columns_) {
        cursorKnown_ = false;
    } else {
        cursorColumn_ = column + 1;
    }
}

void FramePainter::moveCursor(int row, int column, std::string& out) {
    if (cursorKnown_ && cursorRow_ == row && cursorColumn_ == column) return;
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

// The cells from `from` to before `to` as they are shown, when the pen draws them as they
// are: writing them again moves the cursor as well as a control would.
bool FramePainter::rewriteBetween(int row, int from, int to, std::string& fill) const {
    if (!pen_ || to - from > RewriteLimit || row >= FrameRows || to > FrameColumns) return false;
    for (int column = from; column < to; ++column) {
        const std::size_t index = indexOf(row, column);
        if (!known_[index] || cellLook(caps_.depth, shown_[index]) != *pen_) return false;
        const Glyph& glyph = glyphs_[shown_[index].character];
        if (!drawnAsIs(glyph)) return false;
        fill.append(glyph.bytes, glyph.length);
    }
    return true;
}

// Attributes go off (all at once, the colours with them) only when the new look lacks one
// that is on; colours change only when they differ.
void FramePainter::setPen(const Look& look, const std::optional<TerminalCell>& source,
                          std::string& out) {
    penSource_ = source;
    if (pen_ == look) return;
    Look now = pen_.value_or(Look{});
    const bool reset = !pen_ || (now.attributes & ~look.attributes) != 0 ||
                       (look.foreground < 0 && now.foreground >= 0) ||
                       (look.background < 0 && now.background >= 0);
    if (reset) {
        out += caps_.attributesOff;
        now = Look{};
        if (usesAlternate_) {
            alternateOn_ = resetEndsAlternate_ ? std::optional<bool>(false) : std::nullopt;
        }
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

bool FramePainter::rowShown(const TerminalFrame& frame, int row) const {
    return rowShownAt(frame, row, row);
}

// Whether the terminal's row `shownRow` shows the frame's row `row`, every cell known.
bool FramePainter::rowShownAt(const TerminalFrame& frame, int row, int shownRow) const {
    return unknownInRow_[static_cast<std::size_t>(shownRow)] == 0 &&
           sameRow(rowOf(frame.cells, row), rowOf(shown_, shownRow));
}

// The cells of the frame's row `row` that the terminal's row `shownRow` does not show.
int FramePainter::cellsToDraw(const TerminalFrame& frame, int row, int shownRow) const {
    int count = 0;
    for (int column = 0; column < FrameColumns; ++column) {
        const std::size_t shown = indexOf(shownRow, column);
        if (!known_[shown] || shown_[shown] != frame.cells[indexOf(row, column)]) ++count;
    }
    return count;
}

void FramePainter::remember(std::size_t index, const TerminalCell& cell) {
    shown_[index] = cell;
    if (!known_[index]) {
        known_[index] = true;
        --unknownInRow_[index / FrameColumns];
    }
}

void FramePainter::forgetCell(std::size_t index) {
    if (known_[index]) {
        known_[index] = false;
        ++unknownInRow_[index / FrameColumns];
    }
}

// A terminal row just erased: blanks as erasedCell() says, its border part likewise.
void FramePainter::erased(int row) {
    if (row < FrameRows) {
        const std::optional<TerminalCell> blank = erasedCell();
        for (int column = 0; column < FrameColumns; ++column) {
            const std::size_t index = indexOf(row, column);
            if (blank) {
                remember(index, *blank);
            } else {
                forgetCell(index);
            }
        }
    }
    borderShown_[static_cast<std::size_t>(row)] = erasedLook();
}

// How erased cells look: with back-colour erase the pen's colours, else the terminal's
// own; no attributes either way. Unknown while the pen is.
std::optional<Look> FramePainter::erasedLook() const {
    if (!caps_.eraseInColor) return Look{};
    if (!pen_) return std::nullopt;
    return Look{pen_->foreground, pen_->background, 0};
}

// An erased cell as a frame's cell that looks the same, when there is one.
std::optional<TerminalCell> FramePainter::erasedCell() const {
    const std::optional<Look> look = erasedLook();
    if (!look) return std::nullopt;
    std::array<TerminalCell, 3> candidates = {TerminalCell{' ', 7, 0, false}};
    std::size_t count = 1;
    if (penSource_) {
        candidates[count++] = {' ', penSource_->foreground, penSource_->background, false};
        candidates[count++] = {' ', static_cast<std::uint8_t>(penSource_->foreground & 7),
                               penSource_->background, false};
    }
    for (std::size_t i = count; i-- > 0;) {
        if (cellLook(caps_.depth, candidates[i]) == *look) return candidates[i];
    }
    return std::nullopt;
}

// Where a terminal row's border part begins: right of the screen on its rows, the whole
// row below it.
int FramePainter::borderStart(int row) const {
    return row < FrameRows ? FrameColumns : 0;
}

}  // namespace platform
