#include "platform/display/glyph_set.h"

#include <string>

#include "platform/text/cp437.h"
#include "platform/text/utf8.h"

namespace platform {

namespace {

// The nearest ASCII of each code, in rows of 16; 0x20-0x7E are themselves.
// clang-format off
constexpr std::string_view AsciiRows[16] = {
    " oo*****#o#*****",  // 0x00: blank, faces, suits, bullets, signs, notes, sun
    "><|!PS-|^v><L-^v",  // 0x10: pointers, arrows, signs
    " !\"#$%&'()*+,-./", "0123456789:;<=>?", "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_",
    "`abcdefghijklmno", "pqrstuvwxyz{|}~^",  // 0x7F: house
    "CueaaaaceeeiiiAA",  // 0x80: accented letters
    "EaAooouuyOUcLYPf",  // 0x90: accented letters, currency signs
    "aiounNao?--%%!<>",  // 0xA0: accented letters, ordinals, fractions, guillemets
    "###|++++++|+++++",  // 0xB0: shades, box drawing
    "++++-++++++++-++",  // 0xC0: box drawing
    "+++++++++++#####",  // 0xD0: box drawing, blocks
    "aBGpSsutFOOd8fen",  // 0xE0: Greek letters, signs
    "=+><()/~o..vn2# ",  // 0xF0: signs; the no-break space
};
// clang-format on
static_assert(
    [] {
        for (std::string_view row : AsciiRows)
            if (row.size() != 16) return false;
        return true;
    }(),
    "sixteen codes a row");

// The VT100 graphics name of each box-drawing code 0xB3-0xDA: the single line with the
// same arms (x vertical, q horizontal, l k m j corners, t u w v tees, n the cross).
constexpr std::string_view BoxNames = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
constexpr std::uint8_t FirstBox = 0xB3;
static_assert(BoxNames.size() == 0xDA - FirstBox + 1, "one name for each box-drawing code");

struct Named {
    std::uint8_t code;
    char name;
};

// The other codes with an equivalent in the VT100 graphics (and the block that some
// entries add to them). The arrows and pointers that some entries name too (+ , - .) are
// not taken from the alternate set: xterm's has none, and a terminal behind GNU screen
// draws screen's entry in its own set, so they are drawn as `^ v < >`.
constexpr Named OtherNames[] = {
    {0x04, '`'},                            // diamond
    {0x07, '~'},                            // bullet
    {0x9C, '}'},                            // pound sign
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'},  // the shades: the checkerboard
    {0xDB, '0'}, {0xDC, '0'}, {0xDD, '0'}, {0xDE, '0'}, {0xDF, '0'},  // blocks
    {0xE3, '{'},                                                      // pi
    {0xF1, 'g'},                                                      // plus or minus
    {0xF2, 'z'},                                                      // greater than or equal
    {0xF3, 'y'},                                                      // less than or equal
    {0xF8, 'f'},                                                      // degree
    {0xF9, '~'}, {0xFA, '~'},                                         // middle dots
};

std::array<char, 256> graphicsNames() {
    std::array<char, 256> names{};
    for (std::size_t i = 0; i < BoxNames.size(); ++i) names[FirstBox + i] = BoxNames[i];
    for (Named named : OtherNames) names[named.code] = named.name;
    return names;
}

// The byte the entry sends in its alternate set for a VT100 graphics name; 0 when it has
// none, or only a control or a byte above 126.
char alternateByte(const TerminalCaps& caps, char name) {
    const std::string& pairs = caps.graphicsPairs;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] != name) continue;
        const auto byte = static_cast<unsigned char>(pairs[i + 1]);
        return byte > ' ' && byte < 0x7F ? static_cast<char>(byte) : '\0';
    }
    return '\0';
}

Glyph utf8Glyph(char32_t point) {
    std::string bytes;
    appendUtf8(point, bytes);
    Glyph glyph{{}, static_cast<std::uint8_t>(bytes.size()), false};
    bytes.copy(glyph.bytes, bytes.size());
    return glyph;
}

}  // namespace

CharacterSet characterSetFor(bool utf8Locale, const TerminalCaps& caps) {
    if (utf8Locale) return CharacterSet::Utf8;
    const bool switches = !caps.enterGraphics.empty() && !caps.exitGraphics.empty();
    if (switches && alternateByte(caps, 'q') != '\0' && alternateByte(caps, 'x') != '\0')
        return CharacterSet::AlternateCharacters;
    return CharacterSet::Ascii;
}

GlyphTable glyphTable(const TerminalCaps& caps) {
    GlyphTable table{};
    const std::array<char, 256> names = graphicsNames();
    for (int code = 0; code < 256; ++code) {
        const auto index = static_cast<std::size_t>(code);
        const auto byte = static_cast<std::uint8_t>(code);
        Glyph& glyph = table[index];
        switch (caps.characters) {
            case CharacterSet::Utf8: glyph = utf8Glyph(cp437ToUnicode(byte)); break;
            case CharacterSet::AlternateCharacters: {
                const char alternate =
                    names[index] != '\0' ? alternateByte(caps, names[index]) : '\0';
                glyph = alternate != '\0' ? Glyph{{alternate}, 1, true}
                                          : Glyph{{nearestAscii(byte)}, 1, false};
                break;
            }
            case CharacterSet::Ascii: glyph = {{nearestAscii(byte)}, 1, false}; break;
        }
    }
    return table;
}

char nearestAscii(std::uint8_t code) {
    return AsciiRows[code / 16][code % 16];
}

}  // namespace platform
