// The open string parser fed arbitrary text.
//
// Checked: a refused string leaves the settings as they were; an accepted one holds only
// the string's own characters and gives settings in range (port 1 or 2, a listed baud
// rate, time-outs of 0-65535 ms, the open's wait ten times the DSR time-out at most
// 65535), the default time-out for an option left out, the same settings for the string
// in either case, and the same settings again from their own canonical string.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "serial/open_string.h"

namespace {

using fuzz::require;
using platform::SerialSettings;

constexpr int LongestTimeoutMs = 65535;
constexpr std::array<int, 6> BaudRates = {300, 600, 1200, 2400, 4800, 9600};

bool same(const SerialSettings& a, const SerialSettings& b) {
    return a.portNumber == b.portNumber && a.baud == b.baud && a.ctsTimeoutMs == b.ctsTimeoutMs &&
           a.dsrTimeoutMs == b.dsrTimeoutMs && a.openTimeoutMs == b.openTimeoutMs;
}

// Values no parse can give, to see that a refused string changes nothing.
SerialSettings untouched() {
    return {-1, -2, -3, -4, -5};
}

std::string withCase(std::string_view text, bool upper) {
    std::string result(text);
    for (char& c : result) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

bool inTimeoutRange(int ms) {
    return ms >= 0 && ms <= LongestTimeoutMs;
}

bool onlyOpenStringCharacters(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               c == ':' || c == ',';
    });
}

std::string canonical(const SerialSettings& s) {
    return "COM" + std::to_string(s.portNumber) + ":" + std::to_string(s.baud) + ",N,8,1,CS" +
           std::to_string(s.ctsTimeoutMs) + ",DS" + std::to_string(s.dsrTimeoutMs);
}

void checkAccepted(std::string_view text, const SerialSettings& s) {
    require(onlyOpenStringCharacters(text), "an accepted string has no blank or stray byte");
    require(s.portNumber == 1 || s.portNumber == 2, "the port is COM1 or COM2");
    require(std::find(BaudRates.begin(), BaudRates.end(), s.baud) != BaudRates.end(),
            "the baud rate is one of the listed rates");
    require(inTimeoutRange(s.ctsTimeoutMs) && inTimeoutRange(s.dsrTimeoutMs),
            "the time-outs lie in 0-65535 ms");
    require(s.openTimeoutMs == std::min(10 * s.dsrTimeoutMs, LongestTimeoutMs),
            "the open waits ten times the DSR time-out, at most 65535 ms");
    const std::string upper = withCase(text, true);
    const SerialSettings defaults;
    if (upper.find("CS") == std::string::npos) {
        require(s.ctsTimeoutMs == defaults.ctsTimeoutMs, "a missing CS keeps the default");
    }
    if (upper.find("DS") == std::string::npos) {
        require(s.dsrTimeoutMs == defaults.dsrTimeoutMs, "a missing DS keeps the default");
    }
    SerialSettings again = untouched();
    require(serial::parseOpenString(canonical(s), again) && same(again, s),
            "the canonical string of the settings gives them again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SerialSettings settings = untouched();
    const bool accepted = serial::parseOpenString(text, settings);
    if (accepted) {
        checkAccepted(text, settings);
    } else {
        require(same(settings, untouched()), "a refused string changes nothing");
    }
    for (bool upper : {true, false}) {
        SerialSettings recased = untouched();
        const bool recasedAccepted = serial::parseOpenString(withCase(text, upper), recased);
        require(recasedAccepted == accepted && same(recased, settings),
                "letters count the same in either case");
    }
    return 0;
}
