/*
 * Decides whether the environment's character locale is UTF-8, from the character set the C
 * library reports for it, or from the variables' own text when no such locale can be made.
 */
#include "platform/text/locale_charset.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <string>

namespace platform {

namespace {

char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool namesUtf8(std::string_view name) {
    std::string lowered;
    for (char c : name) {
        // Without the separators "UTF-8" and "utf8" are one spelling, so a single search finds
        // either.
        if (c != '-' && c != '_') lowered.push_back(lowerCase(c));
    }
    return lowered.find("utf8") != std::string::npos;
}

bool localeIsUtf8() {
    // Asked of a locale object of its own, so that the program's locale stays "C".
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale != static_cast<locale_t>(nullptr)) {
        // The name belongs to the locale object, so it is judged before that is freed.
        const bool utf8 = namesUtf8(nl_langinfo_l(CODESET, locale));
        freelocale(locale);
        return utf8;
    }
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first non-empty variable decides, even when its answer is no.
        if (value != nullptr && *value != '\0') return namesUtf8(value);
    }
    return false;
}

}  // namespace platform
