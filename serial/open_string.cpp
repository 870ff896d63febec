/*
 * Parses an open string by splitting it at the commas and checking the fields by position: port
 * and baud rate first, then the fixed line format, then the options. The result is built in a
 * local copy and handed over only once every field has passed, so a refused string leaves the
 * caller's settings untouched.
 */
#include "serial/open_string.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace serial {

namespace {

inline constexpr int LongestTimeoutMs = 65535;
inline constexpr std::array<int, 6> BaudRates = {300, 600, 1200, 2400, 4800, 9600};

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameIgnoringCase(std::string_view text, std::string_view expected) {
    // The sizes are compared first because std::equal would otherwise read past the end of a
    // shorter `expected`.
    return text.size() == expected.size() &&
           std::equal(text.begin(), text.end(), expected.begin(),
                      [](char a, char b) { return upper(a) == upper(b); });
}

// Decimal digits only, at most `limit`.
bool parseNumber(std::string_view digits, int limit, int& value) {
    // Five digits hold the largest limit, 65535, and cannot overflow the int. Leading zeros count:
    // "01200" passes, "001200" does not.
    if (digits.empty() || digits.size() > 5) return false;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    if (number > limit) return false;
    value = number;
    return true;
}

std::vector<std::string_view> fieldsOf(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        std::size_t comma = text.find(',', start);
        // At the last field `comma` is npos, and substr cuts the oversized count at the end of the
        // text. A trailing comma gives an empty last field, which parseOption refuses.
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

// "COM1:1200" or "COM2:1200".
bool parseHead(std::string_view head, platform::SerialSettings& settings) {
    // The size test comes first, as it guards the reads of head[3] and head[4]. "COM2:" alone
    // passes here and fails in parseNumber for want of digits.
    if (head.size() < 5 || !sameIgnoringCase(head.substr(0, 3), "COM") || head[4] != ':')
        return false;
    if (head[3] != '1' && head[3] != '2') return false;
    int baud = 0;
    if (!parseNumber(head.substr(5), 9600, baud)) return false;
    if (std::find(BaudRates.begin(), BaudRates.end(), baud) == BaudRates.end()) return false;
    settings.portNumber = head[3] - '0';
    settings.baud = baud;
    return true;
}

// "CS<ms>" or "DS<ms>", each at most once.
bool parseOption(std::string_view option, bool& seenCts, bool& seenDsr,
                 platform::SerialSettings& settings) {
    if (option.size() < 3) return false;
    std::string_view name = option.substr(0, 2);
    bool cts = sameIgnoringCase(name, "CS");
    if (!cts && !sameIgnoringCase(name, "DS")) return false;
    // The reference picks the flag of this option, so "CS100,DS100" passes and "CS100,CS200" fails
    // at the second.
    bool& seen = cts ? seenCts : seenDsr;
    if (seen) return false;
    seen = true;
    return parseNumber(option.substr(2), LongestTimeoutMs,
                       cts ? settings.ctsTimeoutMs : settings.dsrTimeoutMs);
}

}  // namespace

bool parseOpenString(std::string_view openString, platform::SerialSettings& settings) {
    std::vector<std::string_view> fields = fieldsOf(openString);
    if (fields.size() < 4) return false;
    platform::SerialSettings parsed;
    if (!parseHead(fields[0], parsed)) return false;
    if (!sameIgnoringCase(fields[1], "N") || fields[2] != "8" || fields[3] != "1") return false;
    bool seenCts = false;
    bool seenDsr = false;
    for (std::size_t index = 4; index < fields.size(); ++index) {
        if (!parseOption(fields[index], seenCts, seenDsr, parsed)) return false;
    }
    // Carrier detect is not watched, so only DSR sets the open's wait.
    parsed.openTimeoutMs = std::min(10 * parsed.dsrTimeoutMs, LongestTimeoutMs);
    settings = parsed;
    return true;
}

}  // namespace serial
