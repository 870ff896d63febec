// File names between code page 437, in which the operator types them, and the locale's
// character set, in which this file system holds them. In a UTF-8 locale the ö the
// operator types (code 0x94) is the two bytes C3 B6 on disk; in the "C" locale only
// ASCII can be spelt. Which locale, and whether it is UTF-8, is decided in
// platform/text/locale_charset.h.
//
// Codes below 128 are ASCII in every locale and pass unchanged. A code above 127 stands
// for the character of its glyph (platform/text/cp437.h).
#pragma once

#include <locale.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The environment's character locale, opened once on construction. One name's resolution
// makes one, and spells every component and reads every directory entry through it.
class NameCharacters {
public:
    NameCharacters();
    ~NameCharacters();
    NameCharacters(const NameCharacters&) = delete;
    NameCharacters& operator=(const NameCharacters&) = delete;

    // The typed name (or one component) spelt in the locale's character set; none when one
    // of its letters has no spelling there.
    std::optional<std::string> inLocale(std::string_view typed) const;

    // A stored name as code page 437 shows it. None when it is not valid in the locale's
    // character set, or holds a character with no glyph of its own in the code page. No
    // nearest glyph stands in, so one name is never taken for another.
    std::optional<std::string> inCodePage437(std::string_view stored) const;

private:
    bool encode(char32_t character, std::string& into) const;
    bool decode(std::string_view bytes, std::size_t& at, char32_t& character) const;

    bool utf8_;
    locale_t locale_;  // none where the locale is not installed: then only ASCII is known
};

// The code page 437 code in upper case: a-z as A-Z, and the accented letters that have
// both forms in the code page (ä Ä, ö Ö, ü Ü, é É, å Å, æ Æ, ç Ç, ñ Ñ) as their capitals.
// Other codes return themselves.
std::uint8_t upperCaseCode(std::uint8_t code);

}  // namespace platform
