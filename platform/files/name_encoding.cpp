#include "platform/files/name_encoding.h"

#include <locale.h>
#include <wchar.h>

#include <array>
#include <climits>

#include "platform/text/cp437.h"
#include "platform/text/locale_charset.h"

namespace platform {

namespace {

bool appendUtf8(char32_t c, std::string& into) {
    auto byte = [&into](char32_t bits) { into.push_back(static_cast<char>(bits)); };
    if (c < 0x800) {
        byte(0xC0 | (c >> 6));
    } else {
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
    }
    byte(0x80 | (c & 0x3F));
    return true;  // every glyph of the code page lies above 0x7F and below 0x10000
}

bool takeUtf8(std::string_view bytes, std::size_t& at, char32_t& character) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const int more = lead >= 0xF5   ? -1
                     : lead >= 0xF0 ? 3
                     : lead >= 0xE0 ? 2
                     : lead >= 0xC2 ? 1
                                    : -1;
    if (more < 0 || bytes.size() - at <= static_cast<std::size_t>(more)) return false;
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
    at += static_cast<std::size_t>(more) + 1;
    character = value;
    return true;
}

}  // namespace

NameCharacters::NameCharacters()
    : utf8_(localeIsUtf8()),
      locale_(utf8_ ? static_cast<locale_t>(nullptr)
                    : newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {}

NameCharacters::~NameCharacters() {
    if (locale_ != static_cast<locale_t>(nullptr)) freelocale(locale_);
}

bool NameCharacters::encode(char32_t character, std::string& into) const {
    if (utf8_) return appendUtf8(character, into);
    if (locale_ == static_cast<locale_t>(nullptr)) return false;
    std::array<char, MB_LEN_MAX> bytes{};
    std::mbstate_t state{};
    const locale_t previous = uselocale(locale_);
    const std::size_t length = wcrtomb(bytes.data(), static_cast<wchar_t>(character), &state);
    uselocale(previous);
    if (length == static_cast<std::size_t>(-1)) return false;
    into.append(bytes.data(), length);
    return true;
}

bool NameCharacters::decode(std::string_view bytes, std::size_t& at, char32_t& character) const {
    if (utf8_) return takeUtf8(bytes, at, character);
    if (locale_ == static_cast<locale_t>(nullptr)) return false;
    wchar_t wide = 0;
    std::mbstate_t state{};
    const locale_t previous = uselocale(locale_);
    const std::size_t length = mbrtowc(&wide, bytes.data() + at, bytes.size() - at, &state);
    uselocale(previous);
    if (length == 0 || length > bytes.size() - at) return false;  // NUL, invalid or cut
    at += length;
    character = static_cast<char32_t>(wide);
    return true;
}

std::optional<std::string> NameCharacters::inLocale(std::string_view typed) const {
    std::string spelt;
    for (char c : typed) {
        const auto code = static_cast<std::uint8_t>(c);
        if (code < 0x80) {
            spelt.push_back(c);
        } else if (!encode(cp437ToUnicode(code), spelt)) {
            return std::nullopt;
        }
    }
    return spelt;
}

std::optional<std::string> NameCharacters::inCodePage437(std::string_view stored) const {
    std::string shown;
    std::size_t at = 0;
    while (at < stored.size()) {
        if (static_cast<unsigned char>(stored[at]) < 0x80) {
            shown.push_back(stored[at++]);
            continue;
        }
        char32_t character = 0;
        if (!decode(stored, at, character)) return std::nullopt;
        // Below 0x80 a code is the byte itself, never the glyph it shows (a face for 1).
        const std::optional<std::uint8_t> code = unicodeToCp437(character);
        if (!code || *code < 0x80) return std::nullopt;
        shown.push_back(static_cast<char>(*code));
    }
    return shown;
}

std::uint8_t upperCaseCode(std::uint8_t code) {
    if (code >= 'a' && code <= 'z') return static_cast<std::uint8_t>(code - 'a' + 'A');
    switch (code) {
        case 0x84: return 0x8E;  // ä
        case 0x94: return 0x99;  // ö
        case 0x81: return 0x9A;  // ü
        case 0x82: return 0x90;  // é
        case 0x86: return 0x8F;  // å
        case 0x91: return 0x92;  // æ
        case 0x87: return 0x80;  // ç
        case 0xA4: return 0xA5;  // ñ
        default: return code;
    }
}

}  // namespace platform
