/*
 * Translates file names between code page 437 and the locale's character set, one character at a
 * time by way of its Unicode code. The constructor chooses once between the UTF-8 helpers and a
 * locale object of its own, and both directions follow that choice. ASCII bytes are copied as they
 * are, so a plain ASCII name converts even without a usable locale. One character with no
 * counterpart makes the whole name give nullopt.
 */
#include "platform/files/name_encoding.h"

#include <locale.h>
#include <wchar.h>

#include <array>
#include <climits>

#include "platform/text/cp437.h"
#include "platform/text/locale_charset.h"
#include "platform/text/utf8.h"

namespace platform {

// locale_ is null in a UTF-8 locale and also when newlocale fails, so encode and decode must test
// utf8_ first to tell the two apart.
NameCharacters::NameCharacters()
    : utf8_(localeIsUtf8()),
      locale_(utf8_ ? static_cast<locale_t>(nullptr)
                    : newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {}

NameCharacters::~NameCharacters() {
    if (locale_ != static_cast<locale_t>(nullptr)) freelocale(locale_);
}

bool NameCharacters::encode(char32_t character, std::string& into) const {
    if (utf8_) {
        appendUtf8(character, into);
        return true;
    }
    if (locale_ == static_cast<locale_t>(nullptr)) return false;
    std::array<char, MB_LEN_MAX> bytes{};
    std::mbstate_t state{};
    // uselocale changes the calling thread's locale, so the previous one goes back before any
    // return.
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
    // mbrtowc returns -1 or -2 as a size_t for invalid or cut input; both exceed the bytes left,
    // so one comparison catches them and `at` stays unmoved.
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

// Codes without a pair here come back unchanged. Folding both sides makes é and É compare equal:
// 0x82 becomes 0x90, and 0x90 stays.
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
