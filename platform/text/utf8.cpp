/*
 * Converts between code points and UTF-8, one character at a time; the decoder is strict and
 * reports malformed or cut-off input by returning false.
 */
#include "platform/text/utf8.h"

namespace platform {

void appendUtf8(char32_t codePoint, std::string& into) {
    auto byte = [&into](char32_t bits) { into.push_back(static_cast<char>(bits)); };
    if (codePoint < 0x80) {
        byte(codePoint);
        return;
    }
    if (codePoint < 0x800) {
        byte(0xC0 | (codePoint >> 6));
    } else if (codePoint < 0x10000) {
        byte(0xE0 | (codePoint >> 12));
        byte(0x80 | ((codePoint >> 6) & 0x3F));
    } else {
        byte(0xF0 | (codePoint >> 18));
        byte(0x80 | ((codePoint >> 12) & 0x3F));
        byte(0x80 | ((codePoint >> 6) & 0x3F));
    }
    // The lowest six bits end every longer form: U+00E9 gives C3, then A9 here.
    byte(0x80 | (codePoint & 0x3F));
}

bool takeUtf8(std::string_view bytes, std::size_t& at, char32_t& codePoint) {
    if (at >= bytes.size()) return false;
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
        codePoint = lead;
        ++at;
        return true;
    }
    // Counts the bytes that follow the lead. 80-BF only continue a character, C0 and C1 could only
    // begin overlong forms, and F5 upward would pass U+10FFFF.
    const int more = lead >= 0xF5   ? -1
                     : lead >= 0xF0 ? 3
                     : lead >= 0xE0 ? 2
                     : lead >= 0xC2 ? 1
                                    : -1;
    if (more < 0 || bytes.size() - at <= static_cast<std::size_t>(more)) return false;
    // Keeps the lead's payload bits: the mask is 1F, 0F or 07 for one, two or three following
    // bytes.
    char32_t value = lead & (0x3Fu >> more);
    for (int i = 1; i <= more; ++i) {
        const auto next = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) return false;
        value = value << 6 | (next & 0x3Fu);
    }
    // Overlong forms and surrogates are no characters.
    if ((more == 2 && value < 0x800) || (more == 3 && value < 0x10000) ||
        (value >= 0xD800 && value < 0xE000) || value > 0x10FFFF)
        return false;
    // Position and result change only on success, so after false the caller still stands at the
    // offending byte and must step past it itself.
    at += static_cast<std::size_t>(more) + 1;
    codePoint = value;
    return true;
}

}  // namespace platform
