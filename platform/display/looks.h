// How the PC's colours look on a terminal of a given colour depth: the pen for each cell
// and for the border, the pen for a control that blanks cells, and what an erase leaves.
// Pure functions. The frame painter (platform/display/frame_painter) sends the pens and
// tracks what the terminal shows with them.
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

// The look of a cell, or of the border. PC colours map to the terminal's in PC order:
// black, blue, green, cyan, red, magenta, brown, light grey, then the bright ones.
// - Eight colours: a bright foreground is the dark one in bold; a bright border is the
//   dark one.
// - No colours: a cell is reverse when its background is lighter than its text (in the
//   default colours: the title bar, the windows and the prompt line), else plain (the
//   work area). Its text is bold when it is a colour rather than a grey, or white (the
//   title bar's key letters). A border lighter than mid grey is reverse.
Look cellLook(ColorDepth depth, const TerminalCell& cell);
Look borderLook(ColorDepth depth, int border);

// The pen for a control that blanks cells (a clear, a scroll, lines deleted or inserted):
// the cell's colours, no attributes. Terminals differ in whether blanks take the pen's
// reverse, bold or blink; with none set, all terminals blank alike.
Look blankingLook(ColorDepth depth, const TerminalCell& cell);

// How cells left by an erase look, given the pen at the time: the pen's colours with
// back-colour erase, else the terminal's own; never attributes. None while the pen is
// unknown.
std::optional<Look> erasedLook(bool eraseInColor, const std::optional<Look>& pen);

// A frame cell that looks the same as the erased cells, or none. Candidates are a blank
// in light grey on black, or in the colours of `penSource` (the cell the pen was set
// for), or in their dark form.
std::optional<TerminalCell> erasedCell(ColorDepth depth, bool eraseInColor,
                                       const std::optional<Look>& pen,
                                       const std::optional<TerminalCell>& penSource);

}  // namespace platform
