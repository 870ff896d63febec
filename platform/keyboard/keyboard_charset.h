// The character set the keyboard types in: the locale's, as the terminal encodes it. In a
// UTF-8 locale a character comes as its UTF-8 bytes; in any other locale each byte above
// 127 is one character of the locale's single-byte set (ISO-8859-1, KOI8-R, ...), or none
// in ASCII's C locale. The key decoder (platform/keyboard/key_decoder) is given it once, as a
// table of the code page 437 code of each high byte, so that it needs no locale itself.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

struct KeyboardCharset {
    bool utf8 = true;
    // In a single-byte set: the code page 437 code of the character of byte 128 + i; 0
    // for a byte that is no character of the set, or one the PC has no code for.
    std::array<std::uint8_t, 128> highCodes{};
};

// The single-byte set whose byte 128 + i is the Unicode character `character(128 + i)`
// (none: no character).
KeyboardCharset singleByteCharset(
    const std::function<std::optional<char32_t>(std::uint8_t byte)>& character);

// The set of the locale the environment names for characters (LC_ALL, else LC_CTYPE,
// else LANG), read through the C library without changing the program's own locale. A
// locale that is not installed is judged by its name: UTF-8, or ASCII.
KeyboardCharset localeKeyboardCharset();

}  // namespace platform
