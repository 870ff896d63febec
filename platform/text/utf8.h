// UTF-8, the one encoder and decoder of the program: the terminal's glyphs, the keyboard's
// characters and the file names in a UTF-8 locale all go through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Appends the UTF-8 bytes of a code point (U+0000 to U+10FFFF).
void appendUtf8(char32_t codePoint, std::string& into);

// Reads the character that starts at `at`: on success sets `codePoint`, moves `at` past it
// and returns true. Returns false, with `at` as it was, on a stray continuation byte, a
// cut sequence, an overlong form, a surrogate or a code point beyond U+10FFFF.
bool takeUtf8(std::string_view bytes, std::size_t& at, char32_t& codePoint);

}  // namespace platform
