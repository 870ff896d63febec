// Measures the run of bytes in a range at the start of a text, eight bytes at a time.
// Replies can come by the megabyte, and nearly all of it is plain text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace screen {

// How many bytes at the start of `text` lie in Low..High. Low is at most 128. High is 255
// (no upper bound) or at most 127.
template <std::uint8_t Low, std::uint8_t High>
std::size_t leadingRunWithin(std::string_view text) {
    static_assert(Low <= 128 && (High == 255 || High <= 127) && Low <= High);
    constexpr std::uint64_t Ones = 0x0101010101010101u;
    constexpr std::uint64_t HighBits = Ones * 0x80;
    std::size_t count = 0;
    // A word holds a byte below Low when subtracting Low from each byte borrows. It holds a
    // byte above High when adding 127 - High sets a top bit. Both tests are exact for the
    // whole word; the loop below then finds the byte itself.
    for (; count + 8 <= text.size(); count += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + count, sizeof word);
        std::uint64_t outside = 0;
        if constexpr (Low > 0) outside |= (word - Ones * Low) & ~word & HighBits;
        if constexpr (High != 255) outside |= ((word + Ones * (127 - High)) | word) & HighBits;
        if (outside != 0) break;
    }
    while (count < text.size()) {
        const auto byte = static_cast<std::uint8_t>(text[count]);
        if (byte < Low || byte > High) break;
        ++count;
    }
    return count;
}

}  // namespace screen
