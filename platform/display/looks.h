// How the PC's colours look on a terminal: the pen of each cell and of the border for the
// terminal's colour depth, the pen of a control that blanks cells, and how the cells an
// erase leaves look. Pure functions: the frame painter (platform/display/frame_painter) sends the
// pens and keeps what the terminal shows by them.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/display/terminal_caps.h"
#include "platform/display/terminal_frame.h"

namespace platform {

inline constexpr std::uint8_t LookBold = 1;
inline constexpr std::uint8_t LookBlink = 2;
inline constexpr std::uint8_t LookReverse = 4;

// How a cell looks on the terminal: colours in the terminal's numbering (-1: the
// terminal's own) and attributes (LookBold, LookBlink, LookReverse).
struct Look {
    std::int16_t foreground = -1;
    std::int16_t background = -1;
    std::uint8_t attributes = 0;

    bool operator==(const Look&) const = default;
};

// PC colours on the terminal, in PC order: black, blue, green, cyan, red, magenta, brown,
// light grey, then the bright ones. With eight colours a bright foreground is the dark
// one in bold, a bright border the dark one. Without colours a cell is reverse when its
// background is lighter than its text (dark text on a light ground: the title bar, the
// windows and the prompt line in the default colours), plain otherwise (the work area),
// and its text bold when it is a colour rather than a grey, or white (the title bar's key
// letters); a border lighter than mid grey is reverse.
Look cellLook(ColorDepth depth, const TerminalCell& cell);
Look borderLook(ColorDepth depth, int border);

// The pen for a control that blanks cells (a clear, a scroll, lines deleted or inserted):
// the cell's colours and no attributes. Terminals differ in whether such blanks take the
// pen's reverse, bold or blinking; without them every terminal blanks alike.
Look blankingLook(ColorDepth depth, const TerminalCell& cell);

// How the cells an erase leaves look, by the pen it was made with: with back-colour erase
// the pen's colours, else the terminal's own; no attributes either way. Unknown while the
// pen is.
std::optional<Look> erasedLook(bool eraseInColor, const std::optional<Look>& pen);

// The cells an erase leaves as a frame's cell that looks the same, when there is one: a
// blank in light grey on black, or in the colours of the cell whose look the pen is, or in
// their dark form.
std::optional<TerminalCell> erasedCell(ColorDepth depth, bool eraseInColor,
                                       const std::optional<Look>& pen,
                                       const std::optional<TerminalCell>& penSource);

}  // namespace platform
