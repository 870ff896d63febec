// The keyboard's character set: each high byte of a single-byte set as its code page 437
// code, and the decoder reading a Latin-1 keyboard as a UTF-8 one.
#include "platform/keyboard/keyboard_charset.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard/key_decoder.h"

namespace {

using platform::KeyboardCharset;

// ISO-8859-1: each byte is the code point of the same number.
std::optional<char32_t> latin1(std::uint8_t byte) {
    return byte;
}

std::vector<std::string> decode(const KeyboardCharset& charset, const std::string& bytes) {
    platform::KeyDecoder decoder(charset);
    std::vector<std::string> keys;
    const platform::KeySink collect = [&keys](std::string key) { keys.push_back(std::move(key)); };
    for (char byte : bytes) decoder.feed(static_cast<std::uint8_t>(byte), collect);
    decoder.timeout(platform::KeyDecoder::EscapeTimeoutMs, collect);
    return keys;
}

std::string code(int value) {
    return std::string(1, static_cast<char>(value));
}

TEST(KeyboardCharset, ALatin1KeyboardTypesThePcsLetters) {
    const KeyboardCharset charset = platform::singleByteCharset(latin1);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {"e acute, u diaeresis, sharp s", "\xE9\xFC\xDF", {code(130), code(129), code(225)}},
        {"n tilde, pound, A diaeresis", "\xF1\xA3\xC4", {code(164), code(156), code(142)}},
        {"no-break space, inverted question mark", "\xA0\xBF", {code(255), code(168)}},
        // Not the lead of a UTF-8 character: é then a letter is two keys.
        {"e acute before a letter",
         "\xE9"
         "a",
         {code(130), "a"}},
        // Characters the PC lacks, and the C1 controls, are one refused key each.
        {"currency sign, thorn, a C1 control", "\xA4\xFE\x90", {"", "", ""}},
        {"ASCII and the keys' sequences as ever", "q\x1b[A", {"q", std::string{'\0', 72}}},
        {"Alt and a Latin-1 letter is dropped",
         "\x1b\xE9"
         "b",
         {"b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(charset, c.bytes), c.keys) << c.what;
}

TEST(KeyboardCharset, AUtf8KeyboardTypesTheSameLetters) {
    EXPECT_EQ(decode(KeyboardCharset{}, "\xC3\xA9\xC3\xBC\xC3\x9F\xC2\xA3"),
              (std::vector<std::string>{code(130), code(129), code(225), code(156)}));
}

// The locale is read from the environment; the program's own stays "C".
class LocaleCharset : public testing::Test {
protected:
    void TearDown() override { unsetenv("LC_ALL"); }

    static KeyboardCharset charsetOf(const char* locale) {
        setenv("LC_ALL", locale, 1);
        return platform::localeKeyboardCharset();
    }
};

TEST_F(LocaleCharset, ComesFromTheLocalesCodeset) {
    EXPECT_TRUE(charsetOf("C.UTF-8").utf8);
    const KeyboardCharset ascii = charsetOf("C");
    EXPECT_FALSE(ascii.utf8);
    EXPECT_EQ(ascii.highCodes, KeyboardCharset{}.highCodes) << "no high byte is ASCII";
    EXPECT_TRUE(charsetOf("xx_XX.UTF-8").utf8) << "not installed: judged by its name";
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
}

TEST_F(LocaleCharset, ALatin1LocaleIsConvertedByTheCLibrary) {
    const KeyboardCharset latin = charsetOf("en_US.ISO-8859-1");
    if (latin.highCodes[0xE9 - 128] == 0) GTEST_SKIP() << "en_US.ISO-8859-1 is not installed";
    EXPECT_FALSE(latin.utf8);
    EXPECT_EQ(latin.highCodes, platform::singleByteCharset(latin1).highCodes);
}

}  // namespace
