// The character set the keyboard types in: the locale's, as the terminal encodes it.
// - UTF-8 locale: a character comes as its UTF-8 bytes.
// - Other locales: each byte above 127 is one character of the locale's single-byte set
//   (ISO-8859-1, KOI8-R, ...), or no character in the C locale, which is ASCII.
// The key decoder (platform/keyboard/key_decoder.h) gets it once, as a table of the code
// page 437 code of each high byte, so the decoder needs no locale itself.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

struct KeyboardCharset {
    bool utf8 = true;
    // In a single-byte set: the code page 437 code of the character at byte 128 + i; 0
    // when the byte is no character of the set, or the PC has no code for it.
    std::array<std::uint8_t, 128> highCodes{};
};

// The single-byte set whose byte 128 + i is the Unicode character `character(128 + i)`,
// or no character when that returns none.
KeyboardCharset singleByteCharset(
    const std::function<std::optional<char32_t>(std::uint8_t byte)>& character);

// The set of the environment's character locale (LC_ALL, else LC_CTYPE, else LANG), read
// through the C library without changing the program's own locale. A locale that is not
// installed is judged by its name: UTF-8, or else ASCII.
KeyboardCharset localeKeyboardCharset();

}  // namespace platform
