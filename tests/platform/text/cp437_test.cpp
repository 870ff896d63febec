/*
 * Checks the mapping between code page 437 bytes and Unicode both ways: the forward direction
 * repeats no glyph from code 1 up and the reverse undoes it, the C library counts each glyph as
 * one column, and a sample of codes gives fixed code points. The width test changes the
 * process-wide locale and puts it back before it ends.
 */
#include "platform/text/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>

namespace {

using platform::cp437ToUnicode;
using platform::unicodeToCp437;

TEST(Cp437, EveryCodeButZeroHasAGlyphOfItsOwnThatTheReverseFinds) {
    std::set<char32_t> seen;
    for (int code = 1; code < 256; ++code) {
        char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats a glyph";
        EXPECT_EQ(unicodeToCp437(glyph), code) << "code " << code;
    }
    // Code 0 shares the space with code 32 and the reverse gives 32, so the loop above has to
    // start at 1.
    EXPECT_EQ(cp437ToUnicode(0), U' ');
    EXPECT_EQ(unicodeToCp437(U' '), 32);
    EXPECT_EQ(unicodeToCp437(U'\u20AC'), std::nullopt);  // the euro sign came later
}

// Each glyph must take exactly one terminal cell, or every row after it would shift.
TEST(Cp437, EveryGlyphIsOneCellWide) {
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // Copied, because a later setlocale call may overwrite the string that this one returned.
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    for (int code = 0; code < 256; ++code) {
        auto glyph = static_cast<wchar_t>(cp437ToUnicode(static_cast<std::uint8_t>(code)));
        EXPECT_EQ(wcwidth(glyph), 1) << "code " << code;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Cp437, KnownGlyphs) {
    struct Known {
        int code;
        char32_t glyph;
    };
    for (Known k : {Known{1, U'\u263A'}, Known{3, U'\u2665'}, Known{13, U'\u266A'},
                    Known{24, U'\u2191'}, Known{31, U'\u25BC'}, Known{127, U'\u2302'},
                    Known{128, U'\u00C7'}, Known{132, U'\u00E4'}, Known{176, U'\u2591'},
                    Known{196, U'\u2500'}, Known{201, U'\u2554'}, Known{219, U'\u2588'},
                    Known{225, U'\u00DF'}, Known{254, U'\u25A0'}, Known{255, U'\u00A0'}}) {
        EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(k.code)), k.glyph) << "code " << k.code;
    }
}

}  // namespace
