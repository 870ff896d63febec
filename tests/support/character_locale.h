// The environment's locale for characters set for as long as it lives (LC_ALL), as an
// operator's shell sets it; the one before is put back after.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace support {

class CharacterLocale {
public:
    explicit CharacterLocale(const char* name) {
        if (const char* before = std::getenv("LC_ALL")) before_ = before;
        ::setenv("LC_ALL", name, 1);
    }
    ~CharacterLocale() {
        if (before_) {
            ::setenv("LC_ALL", before_->c_str(), 1);
        } else {
            ::unsetenv("LC_ALL");
        }
    }
    CharacterLocale(const CharacterLocale&) = delete;
    CharacterLocale& operator=(const CharacterLocale&) = delete;

private:
    std::optional<std::string> before_;
};

}  // namespace support
