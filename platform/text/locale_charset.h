// Whether the run's locale writes characters in UTF-8. The terminal's glyphs, the
// keyboard's characters and the file names all follow this one answer. It is read from a
// separate locale object, so the program's own locale stays "C".
#pragma once

#include <string_view>

namespace platform {

// True when a locale's name or character set names UTF-8 ("UTF-8", "en_US.utf8").
bool namesUtf8(std::string_view name);

// True when the environment's character locale (LC_ALL, else LC_CTYPE, else LANG) is a
// UTF-8 one. A locale that is not installed is judged by its name.
bool localeIsUtf8();

}  // namespace platform
