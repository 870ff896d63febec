// File names between code page 437, in which the operator types them, and the locale's
// character set, in which the file system holds them. In a UTF-8 locale the typed ö (code
// 0x94) is the two bytes C3 B6 on the disk; in the "C" locale only ASCII can be spelt.
// Whether the locale is UTF-8 is decided once for the run (platform/text/locale_charset.h).
//
// Codes below 128 are ASCII in every locale and go as they are. A code above it goes as
// the character its glyph is (platform/text/cp437.h).
#pragma once

#include <locale.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The environment's locale for characters, asked once when made: a resolution of a name
// makes one and spells every component and reads every directory entry through it.
class NameCharacters {
public:
    NameCharacters();
    ~NameCharacters();
    NameCharacters(const NameCharacters&) = delete;
    NameCharacters& operator=(const NameCharacters&) = delete;

    // The typed name (or one component of it) spelt in the locale's character set; none
    // when one of its letters has no spelling there.
    std::optional<std::string> inLocale(std::string_view typed) const;

    // A name as the file system holds it, as code page 437 shows it: none when it is not
    // valid in the locale's character set or holds a character without a glyph of its own
    // in the code page. No nearest glyph stands in for a character here: a name is never
    // taken for another one.
    std::optional<std::string> inCodePage437(std::string_view stored) const;

private:
    bool encode(char32_t character, std::string& into) const;
    bool decode(std::string_view bytes, std::size_t& at, char32_t& character) const;

    bool utf8_;
    locale_t locale_;  // none where the locale is not installed: then only ASCII is known
};

// The code page 437 code with the case of its letters folded: a-z as A-Z, and the accented
// letters that have both forms in the code page (ä Ä, ö Ö, ü Ü, é É, å Å, æ Æ, ç Ç, ñ Ñ)
// as their capitals.
std::uint8_t upperCaseCode(std::uint8_t code);

}  // namespace platform
