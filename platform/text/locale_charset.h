// Whether the run's locale writes characters in UTF-8. The terminal's glyphs, the keyboard's
// characters and the file names all follow this one decision. It is asked of a locale
// object of its own, so that the program's own locale stays "C".
#pragma once

#include <string_view>

namespace platform {

// Whether a locale's name or its character set names UTF-8 ("UTF-8", "en_US.utf8").
bool namesUtf8(std::string_view name);

// Whether the locale the environment sets for characters (LC_ALL, else LC_CTYPE, else
// LANG) is a UTF-8 one. A locale that is not installed is judged by its name.
bool localeIsUtf8();

}  // namespace platform
