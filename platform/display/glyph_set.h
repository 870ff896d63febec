// The bytes that draw each code page 437 code on the terminal, in one of three character
// sets chosen once per run.
// - UTF-8 locale: each code is its Unicode glyph (platform/text/cp437.h) in UTF-8.
// - Otherwise no byte above 127 is written, because the terminal would read UTF-8 bytes
//   as C1 controls (0x90 starts a device control string that swallows what follows; 0x9A
//   asks the terminal to answer). Lines, corners, shades and a few signs use the
//   terminal's alternate character set, as its terminfo entry maps them (acsc, by VT100
//   graphics names). Double lines are drawn single.
// - Everything else, and everything on a terminal with no usable alternate set, is the
//   nearest ASCII character: `#` for shades and blocks, `+` for corners, `-` and `|` for
//   lines, the accented letters without accents. Arrows and pointers are always
//   `^ v < >`, whatever the entry lists for them.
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

// Utf8 in a UTF-8 locale. Otherwise AlternateCharacters when the entry can switch to a
// set that draws lines with bytes below 128, else Ascii.
CharacterSet characterSetFor(bool utf8Locale, const TerminalCaps& caps);

// The glyph of every code, in the character set `caps.characters`.
GlyphTable glyphTable(const TerminalCaps& caps);

// The ASCII character nearest to a code's glyph; codes 32-126 return themselves.
char nearestAscii(std::uint8_t code);

}  // namespace platform
