// Code page 437, the PC's character set, in Unicode: the glyph each code 0-255 shows on
// the PC text screen. Codes 1-31 and 127 show their PC glyphs (faces, arrows, card suits,
// ...); code 0 shows as a blank.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The Unicode code point drawn for a code page 437 code.
char32_t cp437ToUnicode(std::uint8_t code);

// The code page 437 code whose glyph is this code point, or none. Never code 0 (its
// blank is the space's); ASCII 32-126 return themselves.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);

}  // namespace platform
