#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::appendUtf8;
using platform::takeUtf8;

// The first and last code point of each length, beside their bytes.
TEST(Utf8, EachLengthEncodesAndDecodesAtItsBounds) {
    struct Case {
        char32_t codePoint;
        std::string bytes;
    } const cases[] = {
        {U'\0', std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x2591, "\xE2\x96\x91"},  // a shade of the code page
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        std::string written = "x";
        appendUtf8(c.codePoint, written);
        EXPECT_EQ(written, "x" + c.bytes) << "U+" << std::hex << static_cast<unsigned>(c.codePoint);

        const std::string text = "x" + c.bytes + "y";
        std::size_t at = 1;
        char32_t read = 0xFFFFFFFF;
        EXPECT_TRUE(takeUtf8(text, at, read))
            << "U+" << std::hex << static_cast<unsigned>(c.codePoint);
        EXPECT_EQ(read, c.codePoint);
        EXPECT_EQ(at, 1 + c.bytes.size());
    }
}

TEST(Utf8, RefusesWhatIsNoCharacterAndLeavesThePlace) {
    const std::string refused[] = {
        "\x80",              // a continuation byte alone
        "\xC1\xBF",          // overlong: 0x7F in two bytes
        "\xE0\x9F\xBF",      // overlong: 0x7FF in three bytes
        "\xF0\x8F\xBF\xBF",  // overlong: 0xFFFF in four bytes
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xF5\x80\x80\x80",  // a lead byte that never starts a character
        "\xE2\x96",          // cut short
        "\xE2\x41\x91",      // broken by ASCII
        "",                  // nothing left
    };
    for (const std::string& bytes : refused) {
        std::size_t at = 0;
        char32_t read = U'?';
        EXPECT_FALSE(takeUtf8(bytes, at, read)) << testing::PrintToString(bytes);
        EXPECT_EQ(at, 0u);
        EXPECT_EQ(read, U'?');
    }
}

}  // namespace
