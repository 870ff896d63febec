#include "platform/keyboard/keyboard_charset.h"

#include <locale.h>
#include <wchar.h>

#include "platform/text/cp437.h"
#include "platform/text/locale_charset.h"

namespace platform {

namespace {

// The character a byte is in the locale in force for this thread.
std::optional<char32_t> characterInLocale(std::uint8_t byte) {
    mbstate_t state{};
    wchar_t character = 0;
    const char text = static_cast<char>(byte);
    if (mbrtowc(&character, &text, 1, &state) != 1) return std::nullopt;
    return static_cast<char32_t>(character);
}

// ASCII alone: the C locale's set when the named locale is not installed.
KeyboardCharset asciiCharset() {
    KeyboardCharset charset;
    charset.utf8 = false;
    return charset;
}

}  // namespace

KeyboardCharset singleByteCharset(
    const std::function<std::optional<char32_t>(std::uint8_t byte)>& character) {
    KeyboardCharset charset;
    charset.utf8 = false;
    for (int byte = 128; byte < 256; ++byte) {
        const std::optional<char32_t> point = character(static_cast<std::uint8_t>(byte));
        if (!point) continue;
        const std::optional<std::uint8_t> code = unicodeToCp437(*point);
        // Codes below 128 are ASCII or the glyphs of control keys, which come as ASCII.
        if (code && *code >= 128) charset.highCodes[static_cast<std::size_t>(byte - 128)] = *code;
    }
    return charset;
}

KeyboardCharset localeKeyboardCharset() {
    if (localeIsUtf8()) return {};
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return asciiCharset();
    // Only this thread converts in the locale, and only while the table is made.
    locale_t previous = uselocale(locale);
    KeyboardCharset charset = singleByteCharset(characterInLocale);
    uselocale(previous);
    freelocale(locale);
    return charset;
}

}  // namespace platform
