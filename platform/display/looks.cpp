/*
 * Turns PC-coloured cells and borders into the pen a terminal of a given colour depth needs, and
 * works back from an erase to the cell it leaves. The painter compares these looks for equality to
 * decide what to send, so cellLook is the common ground: blankingLook derives from it, and
 * erasedCell tests its guesses with it.
 */
#include "platform/display/looks.h"

#include <array>
#include <cstddef>

namespace platform {

namespace {

// PC colour order: black, blue, green, cyan, red, magenta, brown, light grey.
constexpr std::int16_t DarkColorOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Bit 3 passes through as plus 8: PC 12 gives 1 + 8 = 9. The result stays within 0-15.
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
            // Without colours, black on light grey compares 170 with 0 and is reversed, while blue
            // on black is only bold.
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
    // An unset foreground would make setPen reset the pen whenever a foreground colour is on.
    look.foreground = look.background;
    return look;
}

Look blankingLook(ColorDepth depth, const TerminalCell& cell) {
    Look look = cellLook(depth, cell);
    look.attributes = 0;
    return look;
}

// Empty means the pen, and so the colour of the erased blanks, is unknown.
std::optional<Look> erasedLook(bool eraseInColor, const std::optional<Look>& pen) {
    if (!eraseInColor) return Look{};
    if (!pen) return std::nullopt;
    return Look{pen->foreground, pen->background, 0};
}

std::optional<TerminalCell> erasedCell(ColorDepth depth, bool eraseInColor,
                                       const std::optional<Look>& pen,
                                       const std::optional<TerminalCell>& penSource) {
    const std::optional<Look> look = erasedLook(eraseInColor, pen);
    if (!look) return std::nullopt;
    std::array<TerminalCell, 3> candidates = {TerminalCell{' ', 7, 0, false}};
    std::size_t count = 1;
    if (penSource) {
        candidates[count++] = {' ', penSource->foreground, penSource->background, false};
        candidates[count++] = {' ', static_cast<std::uint8_t>(penSource->foreground & 7),
                               penSource->background, false};
    }
    // The last candidate is tried first. With source foreground 12, eight colours match at 4,
    // since 12 itself would add bold; sixteen colours reject 4 and match at 12.
    for (std::size_t i = count; i-- > 0;) {
        if (cellLook(depth, candidates[i]) == *look) return candidates[i];
    }
    // No candidate draws this look, so the caller must treat the cell as unknown.
    return std::nullopt;
}

}  // namespace platform
