// How reply bytes are shown: characters 32 to 126 as themselves, every other byte as its
// hexadecimal code in brackets (Tab "[9]", Esc "[1B]"). The receive display draws them so
// (except CR and LF, which move its cursor), and the session log writes the line's bytes
// the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace serial {

inline constexpr std::uint8_t FirstShownAsItself = 32;
inline constexpr std::uint8_t LastShownAsItself = 126;

// The code in upper-case hexadecimal digits, no leading zeros: 0 gives "0", 255 "FF".
std::string hexDigits(unsigned code);

// Appends the bytes as they are shown: "OK\t" as "OK[9]".
void appendShown(std::string& text, std::string_view bytes);

}  // namespace serial
