// Key texts as the PC keyboard gives them. A plain key is one code page 437 character. An
// extended key is two characters: code 0, then the key's scan code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

using Key = std::string;

constexpr std::string_view extendedKeyText(const char (&text)[3]) {
    return {text, 2};
}

inline constexpr std::string_view KeyQuit = extendedKeyText("\0\x10");  // Alt-Q
inline constexpr std::string_view KeyEnter = "\r";
inline constexpr std::string_view KeyLineFeed = "\n";  // Ctrl-Enter
inline constexpr std::string_view KeyBackspace = "\b";
inline constexpr std::string_view KeyRight = extendedKeyText("\0\x4d");   // 77
inline constexpr std::string_view KeyLeft = extendedKeyText("\0\x4b");    // 75
inline constexpr std::string_view KeyUp = extendedKeyText("\0\x48");      // 72
inline constexpr std::string_view KeyDown = extendedKeyText("\0\x50");    // 80
inline constexpr std::string_view KeyRepeat = extendedKeyText("\0\x13");  // Alt-R, 19
inline constexpr std::string_view KeyEscape = "\x1b";
inline constexpr std::string_view KeyF1 = extendedKeyText("\0\x3b");  // 59
inline constexpr std::string_view KeyF6 = extendedKeyText("\0\x40");  // 64

// The text of the extended key with this scan code.
inline Key extendedKey(std::uint8_t scanCode) {
    return Key{'\0', static_cast<char>(scanCode)};
}

inline bool isExtended(std::string_view key) {
    return !key.empty() && key[0] == '\0';
}

}  // namespace core
