// Bytes made safe to print. Characters 32 to 126 stay as themselves; every other byte
// becomes its value in upper-case hex in brackets, without a leading zero ("[9]", "[1B]").
// The reply pane shows the controller's bytes so (CR and LF aside, which move its cursor),
// the session log writes the line's bytes so, and text from outside the program (a
// process's name, a link's target, a device's name) is printed so. A name another user
// chose then cannot move the cursor, set a title or reach the reader's clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::uint8_t FirstShownAsItself = 32;
inline constexpr std::uint8_t LastShownAsItself = 126;

// The code in upper-case hexadecimal digits, no leading zeros: 0 gives "0", 255 "FF".
std::string hexDigits(unsigned code);

// Appends the bytes as they are shown: "OK\t" as "OK[9]".
void appendShown(std::string& text, std::string_view bytes);

// The text, with every byte outside 32-126 shown in brackets as above.
std::string shownText(std::string_view text);

}  // namespace platform
