// Code page 437 as a terminal is given it: for every code, the bytes that draw it, in one of
// three character sets chosen once per run.
// - In a UTF-8 locale each code is its Unicode glyph (platform/text/cp437.h) in UTF-8.
// - Elsewhere no byte above 127 is written: there the UTF-8 of a glyph would be read as
//   C1 controls (0x90 starts a device control string that swallows what follows, 0x9A asks
//   the terminal to answer). The lines, corners, shades and a few signs go through the
//   terminal's alternate character set, as its terminfo entry names them (acsc, the VT100
//   graphics names); double lines are drawn single. The arrows and pointers are always
//   `^ v < >`, whatever the entry lists for them. Everything else, and all of it on a
//   terminal without a usable alternate set, is the nearest ASCII character: `#` for
//   shades and blocks, `+` corners, `-` and `|` lines, `^ v < >` arrows and pointers, the
//   accented letters without their accents.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/display/terminal_caps.h"
#include "platform/text/locale_charset.h"

namespace platform {

struct Glyph {
    char bytes[4];
    std::uint8_t length;
    bool alternate;  // drawn in the alternate character set (between smacs and rmacs)
};

using GlyphTable = std::array<Glyph, 256>;

// UTF-8 in a UTF-8 locale; otherwise the alternate character set where the entry can
// switch to one that draws lines with bytes below 128, else ASCII.
CharacterSet characterSetFor(bool utf8Locale, const TerminalCaps& caps);

// The glyph of every code in the character set of `caps.characters`.
GlyphTable glyphTable(const TerminalCaps& caps);

// The ASCII character nearest to a code's glyph; codes 32-126 are themselves.
char nearestAscii(std::uint8_t code);

}  // namespace platform
