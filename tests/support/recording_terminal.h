// A terminal of the kind a terminfo entry describes, fed the bytes a painter sends, for
// the painter's round trips. libvterm's state layer reads the bytes (the controls, the
// cursor, the pen, the scroll region, the character sets); this terminal keeps the cells
// itself, from the state's callbacks, and does what libvterm, kinder than the terminals it
// stands for, does not:
// - without back-colour erase (bce), the cells an erase leaves (a clear, an erase to the
//   line's end, the rows a scroll or an inserted line brings in, the blank an inserted
//   character leaves) take the terminal's own colours, not the pen's;
// - with autowrap that moves on at once (am without xenl), a character in the last
//   column puts the cursor at the next row's start at once, scrolling the region from its
//   bottom row, where libvterm would wait for the next character; autowrap follows the
//   DEC controls that switch it (CSI ? 7 l, CSI ? 7 h);
// - without msgr, the cursor is not to be moved while bold, blinking or reverse is on.
// What the terminal did that no painter means is recorded as a fault: a scroll that a
// character in the last column set off, a cursor move in attributes.
#pragma once

#include <vterm.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/terminal_caps.h"

namespace support {

struct TerminalKind {
    bool eraseInColor = true;       // bce
    bool wrapsAtOnce = false;       // am without xenl
    bool movesInAttributes = true;  // msgr
};

// The kind of terminal the entry's flags describe.
TerminalKind kindOf(const platform::TerminalCaps& caps);

struct RecordedCell {
    char32_t glyph = U' ';
    int foreground = -1;  // the terminal's colour number; -1 its own, -2 a colour of no number
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

class RecordingTerminal {
public:
    RecordingTerminal(int rows, int columns, TerminalKind kind);
    ~RecordingTerminal();
    RecordingTerminal(const RecordingTerminal&) = delete;
    RecordingTerminal& operator=(const RecordingTerminal&) = delete;

    void feed(std::string_view bytes);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    const RecordedCell& cell(int row, int column) const;  // from 1
    VTermPos cursor() const;                              // from 0
    bool cursorVisible() const { return cursorVisible_; }
    // Each fault in the order it happened, as a sentence that names it.
    const std::vector<std::string>& faults() const { return faults_; }

private:
    static int onPutGlyph(VTermGlyphInfo* info, VTermPos position, void* user);
    static int onMoveCursor(VTermPos position, VTermPos old, int visible, void* user);
    static int onMoveRect(VTermRect destination, VTermRect source, void* user);
    static int onErase(VTermRect rect, int selective, void* user);
    static int onTermProp(VTermProp property, VTermValue* value, void* user);

    void write(std::string_view bytes);
    void followAutowrap(char byte);
    void wrapAtOnce(VTermPos written);
    RecordedCell pen() const;
    RecordedCell& at(int row, int column) {  // from 0
        return cells_[static_cast<std::size_t>(row * columns_ + column)];
    }

    int rows_, columns_;
    TerminalKind kind_;
    VTerm* terminal_ = nullptr;
    VTermState* state_ = nullptr;
    VTermStateCallbacks callbacks_{};
    std::vector<RecordedCell> cells_;
    bool cursorVisible_ = true;
    std::vector<std::string> faults_;

    bool autowrap_ = true;
    std::string lastBytes_;                    // the latest few, for the autowrap controls
    std::optional<VTermPos> lastColumnGlyph_;  // a character just put in the last column
    std::optional<VTermPos> lastGlyph_;        // the latest character put, for its advance
    bool wrapping_ = false;                    // the terminal's own wrap is being applied
    std::optional<VTermRect> wrapScrolled_;    // what it scrolled
};

}  // namespace support
