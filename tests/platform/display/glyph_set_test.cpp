#include "platform/display/glyph_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/terminal_caps.h"

namespace {

using platform::CharacterSet;
using platform::TerminalCaps;

TerminalCaps capsOf(const char* term, bool utf8Locale) {
    TerminalCaps caps;
    EXPECT_TRUE(platform::loadTerminalCaps(term, caps)) << term;
    caps.characters = platform::characterSetFor(utf8Locale, caps);
    return caps;
}

TEST(GlyphSet, ChoosesUtf8ThenTheAlternateSetThenAscii) {
    struct Case {
        const char* term;
        bool utf8Locale;
        CharacterSet set;
    };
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
        bool alternate;
    };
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
            ASSERT_EQ(glyph.length, 1) << term << " code " << code;
            const auto byte = static_cast<unsigned char>(glyph.bytes[0]);
            EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << term << " code " << code;
            if (code >= 0x20 && code < 0x7F) {
                EXPECT_EQ(byte, code) << term;
                EXPECT_FALSE(glyph.alternate) << term << " code " << code;
            }
        }
    }
}

}  // namespace
