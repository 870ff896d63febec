/*
 * Checks how a terminal's character set is chosen and which bytes then draw each of the 256 codes.
 * capsOf loads the capabilities a terminal name stands for and settles the character set from them
 * and a locale flag; the drawing tests hand that result to glyphTable and look codes up in the
 * table. Two tests cover the locale side on its own, by name and by environment. The environment
 * belongs to the whole process, so the test that changes it saves it first and puts it back.
 */
#include "platform/glyph_set.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal_caps.h"

namespace {

using platform::CharacterSet;
using platform::TerminalCaps;

// Goes on after a failed load, because gtest's ASSERT macros cannot be used in a function that
// returns a value; the checks that follow then report on whatever caps holds.
TerminalCaps capsOf(const char* term, bool utf8Locale) {
    TerminalCaps caps;
    EXPECT_TRUE(platform::loadTerminalCaps(term, caps)) << term;
    // Must come after the load: the choice depends on the loaded graphics switch and character
    // pairs, as the last checks of the choosing test show.
    caps.characters = platform::characterSetFor(utf8Locale, caps);
    return caps;
}

// The name may be a bare character set or a whole locale. Hyphen and case do not matter, and a
// modifier may follow: de_DE.Utf-8@euro counts as UTF-8, while an empty name does not.
TEST(GlyphSet, TellsAUtf8LocaleByItsNameOrCharacterSet) {
    struct Case {
        const char* name;
        bool utf8;
    };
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
TEST(GlyphSet, TakesTheLocaleFromTheEnvironment) {
    // A null pointer means that the variable is not set at all, which the set helper below turns
    // into unsetenv.
    struct Case {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        bool utf8;
    };
    // Each row isolates one step of the precedence. In the second, LC_ALL=C hides a UTF-8 LANG; in
    // the third, LC_CTYPE=C does the same with LC_ALL unset. With none of the three set the answer
    // is no.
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
    struct Saved {
        const char* name;
        // A copy, since setenv may invalidate the pointer getenv returned; empty when the variable
        // was unset, so that it is not restored as an empty string.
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
    // All three variables are set or removed for every row, so nothing of the row before it shows
    // through.
    for (const Case& c : cases) {
        set("LC_ALL", c.lcAll);
        set("LC_CTYPE", c.lcCtype);
        set("LANG", c.lang);
        // The environment has to be read anew on each call: the first row expects true and the
        // second false within one process.
        EXPECT_EQ(platform::localeIsUtf8(), c.utf8)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    // Reached even when a row fails, because the checks above are EXPECTs; an ASSERT there would
    // leave the changed locale to later tests.
    for (const Saved& each : saved) set(each.name, each.value ? each.value->c_str() : nullptr);
}

TEST(GlyphSet, ChoosesUtf8ThenTheAlternateSetThenAscii) {
    struct Case {
        const char* term;
        bool utf8Locale;
        CharacterSet set;
    };
    // A UTF-8 locale decides by itself: ansi gets Utf8 with it and falls to Ascii without it. The
    // alternate set is considered only outside UTF-8.
    for (Case c : {Case{"xterm-256color", true, CharacterSet::Utf8},
                   Case{"vt100", true, CharacterSet::Utf8}, Case{"ansi", true, CharacterSet::Utf8},
                   Case{"xterm-256color", false, CharacterSet::AlternateCharacters},
                   Case{"vt100", false, CharacterSet::AlternateCharacters},
                   Case{"vt220", false, CharacterSet::AlternateCharacters},
                   Case{"linux", false, CharacterSet::AlternateCharacters},
                   Case{"screen", false, CharacterSet::AlternateCharacters},
                   // Its alternate set draws lines with bytes above 127 only.
                   Case{"ansi", false, CharacterSet::Ascii}}) {
        EXPECT_EQ(capsOf(c.term, c.utf8Locale).characters, c.set)
            << c.term << (c.utf8Locale ? " in UTF-8" : " in C");
    }
    // The alternate set needs both the string that switches to it and the pairs that map its
    // characters. Each copy loses one of them, and characterSetFor is asked again because the
    // copy's characters field still holds the earlier choice.
    TerminalCaps noSwitch = capsOf("xterm-256color", false);
    noSwitch.enterGraphics.clear();
    EXPECT_EQ(platform::characterSetFor(false, noSwitch), CharacterSet::Ascii);
    TerminalCaps noLines = capsOf("xterm-256color", false);
    noLines.graphicsPairs.clear();
    EXPECT_EQ(platform::characterSetFor(false, noLines), CharacterSet::Ascii);
}

TEST(GlyphSet, DrawsEachCodeAsTheTerminalCan) {
    struct Case {
        const char* term;
        bool utf8Locale;
        int code;
        std::string bytes;
        // Tells equal bytes apart: on xterm outside UTF-8, 0xCD and the letter q both give the
        // byte q, but only the first is meant for the alternate set and so appears as a line.
        bool alternate;
    };
    // One code can go three ways: 0xB1 is the three bytes E2 96 92 in UTF-8, a in xterm's
    // alternate set and # in plain ASCII.
    const std::vector<Case> cases = {
        {"xterm-256color", true, 0xB1, "\xE2\x96\x92", false},  // the shade in UTF-8
        {"xterm-256color", true, 0, " ", false},
        // The alternate set: shades, single and double lines, signs.
        {"xterm-256color", false, 0xB1, "a", true},
        {"xterm-256color", false, 0xB0, "a", true},
        {"xterm-256color", false, 0xC9, "l", true},  // double top-left corner
        {"xterm-256color", false, 0xBC, "j", true},  // double bottom-right
        {"xterm-256color", false, 0xB5, "u", true},  // single and double right tee
        {"xterm-256color", false, 0xD1, "w", true},  // double and single top tee
        {"xterm-256color", false, 0xCE, "n", true},  // double cross
        {"xterm-256color", false, 0xCD, "q", true},
        {"xterm-256color", false, 0xBA, "x", true},
        {"xterm-256color", false, 0xF8, "f", true},  // degree
        {"xterm-256color", false, 0xF3, "y", true},  // less than or equal
        // No arrows nor block in xterm's entry: ASCII.
        {"xterm-256color", false, 0x18, "^", false},
        {"xterm-256color", false, 0x10, ">", false},
        {"xterm-256color", false, 0xDB, "#", false},
        {"xterm-256color", false, 0x82, "e", false},  // e acute
        {"xterm-256color", false, 0, " ", false},
        {"xterm-256color", false, 'q', "q", false},
        // The Linux console's and screen's entries list arrows too, which a terminal
        // behind screen may lack (xterm's set has none): ASCII whatever the entry lists.
        // Lines and the block stay with the alternate set.
        {"linux", false, 0x18, "^", false},
        {"linux", false, 0x1F, "v", false},
        {"linux", false, 0x11, "<", false},
        {"linux", false, 0x1A, ">", false},
        {"screen", false, 0x10, ">", false},
        {"screen", false, 0x19, "v", false},
        {"screen", false, 0xC4, "q", true},
        {"linux", false, 0xDB, "0", true},
        // ASCII alone.
        {"ansi", false, 0xB1, "#", false},
        {"ansi", false, 0xC9, "+", false},
        {"ansi", false, 0xC4, "-", false},
        {"ansi", false, 0xBA, "|", false},
        {"ansi", false, 0x19, "v", false},
        {"ansi", false, 0x1B, "<", false},
        {"ansi", false, 0x99, "O", false},  // O diaeresis
        {"ansi", false, 0xFF, " ", false},  // no-break space
    };
    for (const Case& c : cases) {
        const platform::GlyphTable table = platform::glyphTable(capsOf(c.term, c.utf8Locale));
        const platform::Glyph& glyph = table[static_cast<std::size_t>(c.code)];
        // The length bounds the bytes, so the comparison does not rely on a terminating zero.
        EXPECT_EQ(std::string(glyph.bytes, glyph.length), c.bytes) << c.term << " code " << c.code;
        EXPECT_EQ(glyph.alternate, c.alternate) << c.term << " code " << c.code;
    }
}

// Outside UTF-8 every code is one printable ASCII byte, and ASCII is itself.
TEST(GlyphSet, OutsideUtf8EveryCodeIsOnePrintableByte) {
    for (const char* term : {"xterm-256color", "vt100", "vt220", "linux", "screen", "ansi"}) {
        const platform::GlyphTable table = platform::glyphTable(capsOf(term, false));
        for (int code = 0; code < 256; ++code) {
            const platform::Glyph& glyph = table[static_cast<std::size_t>(code)];
            // Stops the test at once, since the checks below look at the first byte alone and mean
            // nothing for another length.
            ASSERT_EQ(glyph.length, 1) << term << " code " << code;
            const auto byte = static_cast<unsigned char>(glyph.bytes[0]);
            // The range 0x20 to 0x7E leaves out control bytes and DEL, which would move the cursor
            // or draw nothing instead of filling one cell.
            EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << term << " code " << code;
            if (code >= 0x20 && code < 0x7F) {
                EXPECT_EQ(byte, code) << term;
                // An ASCII code flagged as alternate would turn text into lines, q into a
                // horizontal one for example.
                EXPECT_FALSE(glyph.alternate) << term << " code " << code;
            }
        }
    }
}

}  // namespace
