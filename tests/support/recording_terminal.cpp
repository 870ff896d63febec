/*
 * Feeds a painter's bytes to libvterm and keeps its own copy of the screen from what the callbacks
 * report. feed() passes the bytes on whole, or singly when the terminal wraps at once, so that a
 * carriage return and line feed can be put in right after a last-column character. The callbacks
 * run inside vterm_input_write and leave notes in the last-glyph and wrap fields for each other
 * and for feed(). Positions count from 0 here, except in cell() and in the fault texts.
 */
#include "tests/support/recording_terminal.h"

#include <algorithm>

namespace support {

namespace {

constexpr std::string_view AutowrapOff = "\x1b[?7l";
constexpr std::string_view AutowrapOn = "\x1b[?7h";

int numberOf(const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
        return -1;
    return VTERM_COLOR_IS_INDEXED(&color) ? color.indexed.idx : -2;
}

std::string place(int row, int column) {  // from 0, shown from 1
    return std::to_string(row + 1) + "," + std::to_string(column + 1);
}

}  // namespace

TerminalKind kindOf(const platform::TerminalCaps& caps) {
    return {caps.eraseInColor, caps.autoMargins && !caps.wrapGlitch, caps.moveInAttributes};
}

RecordingTerminal::RecordingTerminal(int rows, int columns, TerminalKind kind)
    : rows_(rows),
      columns_(columns),
      kind_(kind),
      cells_(static_cast<std::size_t>(rows * columns)) {
    terminal_ = vterm_new(rows, columns);
    vterm_set_utf8(terminal_, 1);
    state_ = vterm_obtain_state(terminal_);
    callbacks_.putglyph = onPutGlyph;
    callbacks_.movecursor = onMoveCursor;
    callbacks_.moverect = onMoveRect;  // scrolls come as a move and an erase
    callbacks_.erase = onErase;
    callbacks_.settermprop = onTermProp;
    // Set before the reset, so that its erase and cursor calls already reach this object; libvterm
    // keeps the pointer, so callbacks_ must live as long as the terminal.
    vterm_state_set_callbacks(state_, &callbacks_, this);
    vterm_state_reset(state_, 1);
}

RecordingTerminal::~RecordingTerminal() {
    vterm_free(terminal_);
}

void RecordingTerminal::feed(std::string_view bytes) {
    if (!kind_.wrapsAtOnce) {
        write(bytes);
        return;
    }
    // A byte at a time, so that a character in the last column wraps before the next byte.
    for (char byte : bytes) {
        // Forgets the previous byte's glyph, so that one character causes one wrap. A multi-byte
        // character reports its glyph at its last byte.
        lastColumnGlyph_.reset();
        write(std::string_view(&byte, 1));
        followAutowrap(byte);
        if (lastColumnGlyph_ && autowrap_) wrapAtOnce(*lastColumnGlyph_);
    }
}

const RecordedCell& RecordingTerminal::cell(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

VTermPos RecordingTerminal::cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(state_, &position);
    return position;
}

void RecordingTerminal::write(std::string_view bytes) {
    vterm_input_write(terminal_, bytes.data(), bytes.size());
}

void RecordingTerminal::followAutowrap(char byte) {
    // A sliding window of five bytes, the length of both controls, which also finds a control
    // split between two feeds.
    lastBytes_.push_back(byte);
    if (lastBytes_.size() > AutowrapOff.size()) lastBytes_.erase(0, 1);
    if (lastBytes_ == AutowrapOff) autowrap_ = false;
    if (lastBytes_ == AutowrapOn) autowrap_ = true;
}

// What the terminal does at once after a character in the last column: a carriage return
// and a line feed, which scrolls the region at its bottom row.
void RecordingTerminal::wrapAtOnce(VTermPos written) {
    // Tells the callbacks that what follows is the wrap's own: no cursor fault, and a scroll is
    // noted.
    wrapping_ = true;
    wrapScrolled_.reset();
    write("\r\n");
    wrapping_ = false;
    if (wrapScrolled_) {
        // end_row is exclusive and from 0, so it is already the last row counted from 1: 0 to 24
        // reads as rows 1-24.
        faults_.push_back("the character written at " + place(written.row, written.col) +
                          " (the last column) scrolled rows " +
                          std::to_string(wrapScrolled_->start_row + 1) + "-" +
                          std::to_string(wrapScrolled_->end_row) +
                          " up: this terminal moves on from the last column at once");
    }
}

RecordedCell RecordingTerminal::pen() const {
    RecordedCell pen;
    VTermValue value{};
    vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &value);
    pen.foreground = numberOf(value.color, true);
    vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &value);
    pen.background = numberOf(value.color, false);
    vterm_state_get_penattr(state_, VTERM_ATTR_BOLD, &value);
    pen.bold = value.boolean != 0;
    vterm_state_get_penattr(state_, VTERM_ATTR_BLINK, &value);
    pen.blink = value.boolean != 0;
    vterm_state_get_penattr(state_, VTERM_ATTR_REVERSE, &value);
    pen.reverse = value.boolean != 0;
    return pen;
}

int RecordingTerminal::onPutGlyph(VTermGlyphInfo* info, VTermPos position, void* user) {
    auto& self = *static_cast<RecordingTerminal*>(user);
    RecordedCell cell = self.pen();
    cell.glyph = info->chars[0] == 0 ? U' ' : info->chars[0];
    self.at(position.row, position.col) = cell;
    self.lastGlyph_ = position;
    // The width counts: in 80 columns a two-column character at 78 reaches the edge too.
    if (position.col + info->width >= self.columns_) self.lastColumnGlyph_ = position;
    return 1;
}

int RecordingTerminal::onMoveCursor(VTermPos position, VTermPos, int, void* user) {
    auto& self = *static_cast<RecordingTerminal*>(user);
    // Taken and cleared at once, so that one glyph excuses one move at most.
    const std::optional<VTermPos> glyph = self.lastGlyph_;
    self.lastGlyph_.reset();
    if (self.wrapping_ || self.kind_.movesInAttributes) return 1;
    // A character's own advance is no move (in the last column the cursor stays on it).
    if (glyph && position.row == glyph->row &&
        position.col == std::min(glyph->col + 1, self.columns_ - 1))
        return 1;
    const RecordedCell pen = self.pen();
    if (!pen.bold && !pen.blink && !pen.reverse) return 1;
    const std::string on = pen.reverse ? "reverse" : pen.bold ? "bold" : "blinking";
    self.faults_.push_back("the cursor moved to " + place(position.row, position.col) + " with " +
                           on + " on: this terminal may not move in attributes");
    return 1;
}

int RecordingTerminal::onMoveRect(VTermRect destination, VTermRect source, void* user) {
    auto& self = *static_cast<RecordingTerminal*>(user);
    // Notes the whole region, not just the part moved: scrolling rows 0 to 24 (end exclusive)
    // moves 1 to 24 onto 0 to 23, and the outer ends give 0 to 24 again.
    if (self.wrapping_) self.wrapScrolled_ = VTermRect{destination.start_row, source.end_row, 0, 0};
    // Copied out first, because the rectangles overlap in a scroll and a direct copy could
    // overwrite cells still to be read.
    std::vector<RecordedCell> moved;
    for (int row = source.start_row; row < source.end_row; ++row)
        for (int column = source.start_col; column < source.end_col; ++column)
            moved.push_back(self.at(row, column));
    std::size_t next = 0;
    for (int row = destination.start_row; row < destination.end_row; ++row)
        for (int column = destination.start_col; column < destination.end_col; ++column)
            self.at(row, column) = moved[next++];
    return 1;
}

int RecordingTerminal::onErase(VTermRect rect, int, void* user) {
    auto& self = *static_cast<RecordingTerminal*>(user);
    // With one row there is nothing to move, so the erase is the only sign of the scroll. In a
    // taller region onMoveRect has already noted the rows, and the erase of the bottom row must
    // not replace them.
    if (self.wrapping_ && !self.wrapScrolled_) {
        self.wrapScrolled_ = VTermRect{rect.start_row, rect.end_row, 0, 0};  // a one-row region
    }
    RecordedCell blank;
    if (self.kind_.eraseInColor) {
        const RecordedCell pen = self.pen();
        blank.foreground = pen.foreground;
        blank.background = pen.background;
    }
    for (int row = rect.start_row; row < rect.end_row; ++row)
        for (int column = rect.start_col; column < rect.end_col; ++column)
            self.at(row, column) = blank;
    return 1;
}

int RecordingTerminal::onTermProp(VTermProp property, VTermValue* value, void* user) {
    if (property == VTERM_PROP_CURSORVISIBLE)
        static_cast<RecordingTerminal*>(user)->cursorVisible_ = value->boolean != 0;
    // The 1 matters for the other properties too: libvterm stores a new value only when the
    // callback accepts it.
    return 1;
}

}  // namespace support
