/*
 * Checks how a UTF-8 locale is recognised, first from a bare name and then from the environment
 * variables. The second test overwrites LC_ALL, LC_CTYPE and LANG for the whole process, so it
 * saves them first and restores them after the last case.
 */
#include "platform/text/locale_charset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(LocaleIsUtf8, TellsAUtf8LocaleByItsNameOrCharacterSet) {
    struct Case {
        const char* name;
        bool utf8;
    };
    // Letter case, the hyphen and a suffix after @ make no difference: UTF-8, utf8 and
    // de_DE.Utf-8@euro are all accepted.
    for (Case c :
         {Case{"UTF-8", true}, Case{"utf8", true}, Case{"C.UTF-8", true}, Case{"en_US.utf8", true},
          Case{"de_DE.Utf-8@euro", true}, Case{"ANSI_X3.4-1968", false}, Case{"C", false},
          Case{"POSIX", false}, Case{"ISO-8859-1", false}, Case{"en_US.ISO-8859-15", false},
          Case{"ja_JP.eucJP", false}, Case{"", false}}) {
        EXPECT_EQ(platform::namesUtf8(c.name), c.utf8) << c.name;
    }
}

// The environment's locale as the C library takes it: LC_ALL before LC_CTYPE before LANG;
// one that is not installed by its name.
TEST(LocaleIsUtf8, TakesTheLocaleFromTheEnvironment) {
    struct Case {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        bool utf8;
    };
    const std::vector<Case> cases = {
        {"C.UTF-8", nullptr, nullptr, true},
        {"C", nullptr, "C.UTF-8", false},
        {nullptr, "C", "C.UTF-8", false},
        {nullptr, nullptr, "C.UTF-8", true},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, "xx_YY.UTF-8", true},  // not installed
        {nullptr, nullptr, "xx_YY.ISO-8859-1", false},
    };
    // An empty optional records a variable that was unset, which is not the same as one set to an
    // empty string. The text is copied because setenv and unsetenv may invalidate what getenv
    // returned.
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    const auto set = [](const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    };
    for (const Case& c : cases) {
        set("LC_ALL", c.lcAll);
        set("LC_CTYPE", c.lcCtype);
        set("LANG", c.lang);
        // EXPECT rather than ASSERT lets a failing case go on to the restore below the loop.
        EXPECT_EQ(platform::localeIsUtf8(), c.utf8)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    for (const Saved& each : saved) set(each.name, each.value ? each.value->c_str() : nullptr);
}

}  // namespace
