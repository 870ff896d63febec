/*
 * Feeds a KeyDecoder the bytes terminals send and checks the PC keys it delivers. A key is a
 * string: one byte, a zero byte with a scan code for extended keys, or empty for a character the
 * PC lacks. A table covers whole inputs, each given in one burst to a fresh decoder and followed
 * by the full Esc pause; the tests after it set the pauses between bytes themselves. Time is only
 * a number handed to the decoder, so nothing here sleeps. What could still grow into a longer
 * sequence is held until another byte or the pause settles it.
 */
#include "platform/keyboard/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/keys.h"

namespace {

using platform::KeyDecoder;
using Keys = std::vector<std::string>;

// An extended key as the PC reports it: a zero byte, then the scan code, so ext(72) is the bytes 0
// and 72. The braces list two characters; a string built from a literal would end at the zero.
// Codes above 127, such as ext(143), still fit the one byte.
std::string ext(int scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}
// Used for codes above 127, such as key('\x82'), where the expected key is a single byte of code
// page 437 or a raw byte passed through.
std::string key(char c) {
    return std::string(1, c);
}

// A decoder and the keys it has delivered so far.
struct Decoding {
    KeyDecoder decoder;
    Keys keys;
    // Captures this, so a Decoding must stay where it was made: a copy's sink would still add to
    // the keys of the original.
    const platform::KeySink collect = [this](std::string key) { keys.push_back(std::move(key)); };

    // Bytes go in one at a time with no time passing between them. A std::string argument keeps
    // its zero bytes, which the Ctrl-@ case needs; a plain literal would be cut at the first one.
    void feed(std::string_view bytes) {
        // The cast turns a negative char into 128 to 255, so that UTF-8 bytes reach the decoder as
        // they were sent.
        for (char byte : bytes) decoder.feed(static_cast<std::uint8_t>(byte), collect);
    }
    // Tells the decoder how long the line has been quiet. The tests choose the number, so they can
    // stand exactly at the limit or one millisecond before it.
    void pause(int elapsedMs) { decoder.timeout(elapsedMs, collect); }
};

// Feeds the bytes as a terminal sends them in one burst, then lets the Esc pause pass.
Keys decode(std::string_view bytes) {
    Decoding decoding;
    decoding.feed(bytes);
    // Settles what is still held: a lone Esc becomes a key, an unfinished sequence is dropped, and
    // a UTF-8 lead byte left alone comes out as that byte.
    decoding.pause(KeyDecoder::EscapeTimeoutMs);
    return decoding.keys;
}

// Writes each key as its byte values in angle brackets, so that unprintable keys and the borders
// between keys can be read in a failure. ext(72) gives "<0 72 >", the keys a and b give "<97 ><98
// >", and a refused, empty key still shows as "<>".
std::string printable(const Keys& keys) {
    std::string text;
    for (const std::string& k : keys) {
        text += '<';
        // Without the cast, byte 0x82 would print as -126 where char is signed, instead of 130.
        for (char c : k) text += std::to_string(static_cast<unsigned char>(c)) + ' ';
        text += '>';
    }
    return text;
}

// One row of the table; what serves both as the message on failure and, through caseName, as the
// test's name.
struct Case {
    const char* what;
    std::string bytes;
    // In order of delivery. An empty list means that the bytes give no key at all, while a list
    // holding an empty string means one key that was refused.
    Keys keys;
};

// gtest finds this through the namespace of Case and uses it to show the parameter; otherwise it
// would dump the object's raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

// A case's name from its description: each word capitalised, the rest dropped
// ("Alt-A, Alt-L" gives AltAAltL, "the PC's" gives ThePCs).
std::string caseName(const testing::TestParamInfo<Case>& tested) {
    // gtest accepts only letters, digits and underscores in these names and wants each of them
    // unique. Descriptions that differ in punctuation alone would therefore clash: "ESC [ [ and no
    // console key" becomes ESCAndNoConsoleKey, with no trace of the brackets.
    std::string name;
    bool wordStarts = true;
    for (char c : std::string_view(tested.param.what)) {
        if (c == '\'') continue;
        // The cast is needed because isalnum is undefined for negative values other than EOF.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            wordStarts = true;
            continue;
        }
        name += wordStarts ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        wordStarts = false;
    }
    // A description without a letter or digit would leave an empty name, which gtest rejects; the
    // index keeps the substitute unique.
    return name.empty() ? "Case" + std::to_string(tested.index) : name;
}

// Holds no state of its own: decode makes a new decoder for every row, so no row can disturb the
// next.
class KeyDecoderTable : public testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, DecodesTheBytesIntoPcKeys) {
    const Case& c = GetParam();
    // Compares the printed forms rather than the lists, so that a mismatch shows byte values
    // instead of control characters.
    EXPECT_EQ(printable(decode(c.bytes)), printable(c.keys)) << c.what;
}

// A separate string joined with +, because a hex escape takes every hex digit after it: "\x1ba" in
// one literal would be read as a single, too large character instead of ESC and a.
const std::string Esc = "\x1b";

// In sequences such as ESC [1;5D the number after the semicolon is the modifier: 2 for Shift, 3
// for Alt, 5 for Ctrl. ESC [21;3~ is thus F10 with Alt, ext(113), while Shift-Up has no PC form
// and falls back to ext(72). A second ESC is read by what follows it: before [A it makes Alt-Up,
// ext(152); before k the first is a plain Esc and the second makes Alt-K, ext(37); before nothing
// both are Escs.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderTable,
    testing::Values(
        // Single bytes.
        Case{"Enter is CR", "\r", {std::string(core::KeyEnter)}},
        Case{"Ctrl-J is line feed", "\n", {std::string(core::KeyLineFeed)}},
        Case{"DEL is Backspace", "\x7f", {std::string(core::KeyBackspace)}},
        Case{"BS is Backspace", "\b", {std::string(core::KeyBackspace)}},
        Case{"letters and digits", "aZ9 ", {"a", "Z", "9", " "}},
        Case{"Ctrl-@ is the PC's extended 3", std::string(1, '\0'), {ext(3)}},
        Case{"Esc alone after the pause", Esc, {Esc}},
        // Alt and a letter, either case, every row.
        Case{"Alt-Q", Esc + "q", {std::string(core::KeyQuit)}},
        Case{"Alt-R", Esc + "R", {std::string(core::KeyRepeat)}},
        Case{"Alt-P ends the top row", Esc + "p", {ext(25)}},
        Case{"Alt-A, Alt-L", Esc + "a" + Esc + "L", {ext(30), ext(38)}},
        Case{"Alt-Z, Alt-M", Esc + "z" + Esc + "m", {ext(44), ext(50)}},
        Case{"Alt-O after the pause", Esc + "O", {ext(24)}},
        // F1-F10 from xterm, VT and the Linux console.
        Case{"xterm F1-F4",
             Esc + "OP" + Esc + "OQ" + Esc + "OR" + Esc + "OS",
             {ext(59), ext(60), ext(61), ext(62)}},
        Case{"VT F1-F5",
             Esc + "[11~" + Esc + "[12~" + Esc + "[13~" + Esc + "[14~" + Esc + "[15~",
             {ext(59), ext(60), ext(61), ext(62), ext(63)}},
        Case{"F6-F10",
             Esc + "[17~" + Esc + "[18~" + Esc + "[19~" + Esc + "[20~" + Esc + "[21~",
             {std::string(core::KeyF6), ext(65), ext(66), ext(67), ext(68)}},
        Case{"Linux console F1-F5",
             Esc + "[[A" + Esc + "[[B" + Esc + "[[C" + Esc + "[[D" + Esc + "[[E",
             {ext(59), ext(60), ext(61), ext(62), ext(63)}},
        // Cursor and editing keys.
        Case{"arrows, normal mode",
             Esc + "[A" + Esc + "[B" + Esc + "[C" + Esc + "[D",
             {std::string(core::KeyUp), std::string(core::KeyDown), std::string(core::KeyRight),
              std::string(core::KeyLeft)}},
        Case{"arrows, application mode",
             Esc + "OA" + Esc + "OB" + Esc + "OC" + Esc + "OD",
             {ext(72), ext(80), ext(77), ext(75)}},
        Case{"Home",
             Esc + "[H" + Esc + "OH" + Esc + "[1~" + Esc + "[7~",
             {ext(71), ext(71), ext(71), ext(71)}},
        Case{"End",
             Esc + "[F" + Esc + "OF" + Esc + "[4~" + Esc + "[8~",
             {ext(79), ext(79), ext(79), ext(79)}},
        Case{"PgUp PgDn Ins Del",
             Esc + "[5~" + Esc + "[6~" + Esc + "[2~" + Esc + "[3~",
             {ext(73), ext(81), ext(82), ext(83)}},
        // Modifiers give the PC's forms, or the plain key where the PC has none.
        Case{"Ctrl-Left, Ctrl-Right", Esc + "[1;5D" + Esc + "[1;5C", {ext(115), ext(116)}},
        Case{"Shift-F1, Ctrl-F6, Alt-F10",
             Esc + "[1;2P" + Esc + "[17;5~" + Esc + "[21;3~",
             {ext(84), ext(99), ext(113)}},
        Case{"Shift-Up is Up", Esc + "[1;2A", {ext(72)}}, Case{"Shift-Tab", Esc + "[Z", {ext(15)}},
        Case{"keypad 5, xterm and Linux console",
             Esc + "[E" + Esc + "OE" + Esc + "[G",
             {ext(76), ext(76), ext(76)}},
        Case{"Ctrl and keypad 5", Esc + "[1;5E", {ext(143)}},
        // Alt and a printable character, as terminals send it.
        Case{"Alt-1 to Alt-0",
             Esc + "1" + Esc + "2" + Esc + "9" + Esc + "0",
             {ext(120), ext(121), ext(128), ext(129)}},
        Case{"Alt-minus, Alt-equals", Esc + "-" + Esc + "=", {ext(130), ext(131)}},
        Case{"Alt-P and Alt-X, either case",
             Esc + "p" + Esc + "x" + Esc + "P",
             {ext(25), ext(45), ext(25)}},
        Case{"Alt-X after the pause", Esc + "X", {ext(45)}},
        // Alt and a control key: the PC's key where it has one, never Esc.
        Case{"Alt-Backspace as DEL and as BS", Esc + "\x7f" + Esc + "\b", {ext(14), ext(14)}},
        Case{"Alt-Enter", Esc + "\r", {ext(28)}}, Case{"Alt-Tab", Esc + "\t", {ext(165)}},
        // Esc twice in one burst is two Escs (the quit asked and confirmed), never Alt-Esc.
        Case{"Esc twice", Esc + Esc, {Esc, Esc}},
        Case{"Esc three times", Esc + Esc + Esc, {Esc, Esc, Esc}},
        Case{"Esc, then Alt-K", Esc + Esc + "k", {Esc, ext(37)}},
        Case{"Esc, then Alt-Enter", Esc + Esc + "\r", {Esc, ext(28)}},
        Case{"Esc twice, then a key", Esc + Esc + Esc + "x", {Esc, Esc, ext(45)}},
        Case{"Alt and a key the PC lacks",
             Esc + "\x01" + Esc + "\n" + Esc + std::string(1, '\0') + "i",
             {"i"}},
        // Alt with the cursor block, as xterm and as rxvt send it: one table.
        Case{"Alt-arrows, xterm",
             Esc + "[1;3A" + Esc + "[1;3B" + Esc + "[1;3D" + Esc + "[1;3C",
             {ext(152), ext(160), ext(155), ext(157)}},
        Case{"Alt-arrows, rxvt",
             Esc + Esc + "[A" + Esc + Esc + "[B" + Esc + Esc + "[D" + Esc + Esc + "[C",
             {ext(152), ext(160), ext(155), ext(157)}},
        Case{"Alt-arrows, rxvt application mode",
             Esc + Esc + "OA" + Esc + Esc + "OB" + Esc + Esc + "OD" + Esc + Esc + "OC",
             {ext(152), ext(160), ext(155), ext(157)}},
        Case{"Alt-Home End PgUp PgDn Ins Del, xterm",
             Esc + "[1;3H" + Esc + "[1;3F" + Esc + "[5;3~" + Esc + "[6;3~" + Esc + "[2;3~" + Esc +
                 "[3;3~",
             {ext(151), ext(159), ext(153), ext(161), ext(162), ext(163)}},
        Case{"Alt-Home End PgUp PgDn Ins Del, rxvt",
             Esc + Esc + "[7~" + Esc + Esc + "[8~" + Esc + Esc + "[5~" + Esc + Esc + "[6~" + Esc +
                 Esc + "[2~" + Esc + Esc + "[3~",
             {ext(151), ext(159), ext(153), ext(161), ext(162), ext(163)}},
        Case{"Alt-F1, rxvt and Linux console",
             Esc + Esc + "[11~" + Esc + Esc + "[[A",
             {ext(104), ext(104)}},
        Case{"Alt and a sequence of no key", Esc + Esc + "[I" + "j", {"j"}},
        // A complete sequence of a key the PC lacks is dropped whole; what follows is a key.
        Case{"unknown function key", Esc + "[99~" + "a", {"a"}},
        Case{"unknown final byte", Esc + "[1;2y" + "b", {"b"}},
        Case{"private parameters", Esc + "[?1A", {}},
        Case{"ESC O and no known key", Esc + "OI" + Esc + "O1", {}},
        // The keypad in application mode types as in numeric mode.
        Case{"keypad digits, application mode",
             Esc + "Op" + Esc + "Oq" + Esc + "Or" + Esc + "Ou" + Esc + "Ox" + Esc + "Oy",
             {"0", "1", "2", "5", "8", "9"}},
        Case{"keypad signs and Enter, application mode",
             Esc + "Ok" + Esc + "Om" + Esc + "Oj" + Esc + "Oo" + Esc + "On" + Esc + "OM",
             {"+", "-", "*", "/", ".", std::string(core::KeyEnter)}},
        Case{"letters around the keypad keys",
             "A" + Esc + "Oq" + Esc + "Or" + "B" + Esc + "OM",
             {"A", "1", "2", "B", std::string(core::KeyEnter)}},
        Case{"the keypad's letters after ESC [ are no keys", Esc + "[q" + Esc + "[M", {}},
        Case{"ESC [ [ and no console key", Esc + "[[Z", {}},
        Case{"Alt and punctuation", Esc + "!" + Esc + " " + Esc + "~" + "c", {"c"}},
        Case{"Alt and a character above 127", Esc + "\xc3\xa9" + Esc + "\x80" + "d", {"d"}},
        // Terminal replies and other sequences of any length are one unit each, dropped.
        Case{"xterm's device attributes", Esc + "[?64;1;2;6;9;15;16;17;18;21;22;28c" + "a", {"a"}},
        Case{"secondary device attributes", Esc + "[>41;330;0c", {}},
        Case{"cursor report", Esc + "[12;40R", {}},
        Case{"focus in and out", Esc + "[I" + Esc + "[O", {}},
        Case{"bracketed paste marks", Esc + "[200~" + "mo" + Esc + "[201~", {"m", "o"}},
        Case{"a control sequence longer than 4 KiB",
             Esc + "[" + std::string(5000, '1') + ";5A" + "b",
             {"b"}},
        Case{"colour report ended by ST", Esc + "]11;rgb:ffff/ffff/dddd" + Esc + "\\" + "e", {"e"}},
        Case{"colour report ended by BEL", Esc + "]10;rgb:0000/0000/0000\a" + "f", {"f"}},
        Case{"a string longer than 4 KiB",
             Esc + "]52;c;" + std::string(6000, 'Q') + "\a" + "g",
             {"g"}},
        Case{"DCS, SOS, PM and APC strings",
             Esc + "P1$r0m" + Esc + "\\" + Esc + "Xsos" + Esc + "\\" + Esc + "^pm\a" + Esc +
                 "_Gi=1;OK" + Esc + "\\",
             {}},
        Case{"an empty string", Esc + "P" + Esc + "\\" + "h", {"h"}},
        Case{"a string with UTF-8 text", Esc + "]l\xc3\xa9t\xc3\xa9" + Esc + "\\", {}},
        Case{"an ESC in a string begins anew", Esc + "]11;x" + Esc + "[A", {ext(72)}},
        Case{"a string cut short by Enter", Esc + "]11;x\r", {std::string(core::KeyEnter)}},
        Case{"a long control sequence cut short by Tab",
             Esc + "[" + std::string(3000, '2') + "\t",
             {"\t"}},
        // Cut short: by a pause, or by a byte that cannot go on with it.
        Case{"ESC [ cut short by the pause", Esc + "[1", {}},
        Case{"ESC [ alone after the pause", Esc + "[", {}},
        Case{"ESC [ cut short by another ESC", Esc + "[1" + Esc + "[A", {ext(72)}},
        Case{"ESC [ cut short by Enter", Esc + "[1\r", {std::string(core::KeyEnter)}},
        Case{"ESC O cut short by Backspace", Esc + "O\x7f", {std::string(core::KeyBackspace)}},
        Case{"a string cut short by the pause", Esc + "]11;rgb:ff", {}},
        // UTF-8: code page 437 twins become their codes; others stay bytes.
        Case{"e acute", "\xc3\xa9", {key('\x82')}},
        Case{"box corner and shade", "\xe2\x94\x8c\xe2\x96\x91", {key('\xda'), key('\xb0')}},
        Case{"no-break space", "\xc2\xa0", {key('\xff')}},
        // A character the PC lacks is one key, refused.
        Case{"euro sign is one refused key",
             "\xe2\x82\xac"
             "a",
             {"", "a"}},
        Case{"a CJK character and an emoji", "\xe6\xbc\xa2\xf0\x9f\x98\x80", {"", ""}},
        Case{"a face glyph is not Ctrl-A", "\xe2\x98\xba", {""}},
        Case{"lead byte cut short",
             "\xc3"
             "a",
             {key('\xc3'), "a"}},
        Case{"overlong form", "\xe0\x80\xaf", {key('\xe0'), key('\x80'), key('\xaf')}},
        Case{"overlong e acute, three bytes",
             "\xe0\x83\xa9",
             {key('\xe0'), key('\x83'), key('\xa9')}},
        Case{"overlong e acute, four bytes",
             "\xf0\x80\x83\xa9",
             {key('\xf0'), key('\x80'), key('\x83'), key('\xa9')}},
        Case{"a surrogate", "\xed\xa0\x80", {key('\xed'), key('\xa0'), key('\x80')}},
        Case{"beyond U+10FFFF",
             "\xf4\x90\x80\x80",
             {key('\xf4'), key('\x90'), key('\x80'), key('\x80')}},
        Case{"lone continuation byte", "\x80", {key('\x80')}},
        Case{"lead byte left alone", "\xc3", {key('\xc3')}}),
    caseName);

TEST(KeyDecoder, EscWaitsForThePauseBeforeItIsEsc) {
    Decoding decoding;
    decoding.feed("\x1b");
    // A lone ESC may be the start of an arrow, a function key or an Alt key, so it cannot be
    // delivered yet.
    EXPECT_TRUE(decoding.decoder.holding());
    decoding.pause(KeyDecoder::EscapeTimeoutMs - 1);
    EXPECT_TRUE(decoding.keys.empty());
    EXPECT_TRUE(decoding.decoder.holding());
    // The limit itself counts as passed: one millisecond less left the ESC held, exactly the limit
    // releases it.
    decoding.pause(KeyDecoder::EscapeTimeoutMs);
    EXPECT_EQ(decoding.keys, Keys{"\x1b"});
    EXPECT_FALSE(decoding.decoder.holding());
}

// Alt and a key come from the terminal in one burst; typed by hand, a pause lies between.
TEST(KeyDecoder, EscAndAKeyWithinThePauseAreAltAndThatKey) {
    Decoding decoding;
    decoding.feed("\x1b");
    decoding.pause(KeyDecoder::EscapeTimeoutMs - 1);
    // DEL arrives while the ESC is still held, so the two make Alt-Backspace, ext(14). That
    // completes the key, and no further pause is needed to get it.
    decoding.feed("\x7f");
    EXPECT_EQ(printable(decoding.keys), printable({ext(14)}));

    // Only the collected keys are cleared; the same decoder goes on, which also shows that the Alt
    // key left nothing behind in it.
    decoding.keys.clear();
    for (const char* typed : {"\x1b", "\x7f", "\x1b", "\x1b"}) {
        decoding.feed(typed);
        // A full pause after each byte settles it before the next arrives, so Esc then DEL gives
        // two keys here instead of Alt-Backspace.
        decoding.pause(KeyDecoder::EscapeTimeoutMs);
    }
    // DEL is delivered as \b, the PC's Backspace, and the last two Escs stay two separate keys.
    EXPECT_EQ(printable(decoding.keys), printable({"\x1b", "\b", "\x1b", "\x1b"}));
}

TEST(KeyDecoder, ReplySplitAcrossReadsIsDroppedWhole) {
    Decoding decoding;
    // The first cut falls before a semicolon, the second before the final byte c. The 10 ms pauses
    // must stay below EscapeTimeoutMs, or the reply would be given up and its remaining digits
    // typed as keys.
    for (const char* part : {"\x1b[?64;1;2;6;9;15", ";16;17;18;21;22;28", "c"}) {
        decoding.feed(part);
        decoding.pause(10);
    }
    // The final byte c ends the reply, so nothing may stay held, although no key came out.
    EXPECT_FALSE(decoding.decoder.holding());
    decoding.feed("\x1b]11;rgb:0000/");
    decoding.pause(10);
    // Cut in the middle of the string's end mark, ESC and a backslash. The ESC has to be held
    // across the pause, because it could also begin a new key.
    decoding.feed("0000/0000\x1b");
    decoding.pause(10);
    // The backslash completes the end mark and is swallowed with the string; only the x after it
    // is a key.
    decoding.feed("\\x");
    EXPECT_EQ(decoding.keys, Keys{"x"});
}

// A sequence that never ends holds the keys after it no longer than the pause.
TEST(KeyDecoder, SequenceCutShortByThePauseLeavesTheNextBytesKeys) {
    Decoding decoding;
    decoding.feed("\x1b]11;rgb:ffff/ff");
    EXPECT_TRUE(decoding.decoder.holding());
    // Drops the unfinished colour report without delivering any of it. Were the decoder still
    // inside the string afterwards, it would swallow the a and b fed next.
    decoding.pause(KeyDecoder::EscapeTimeoutMs);
    EXPECT_FALSE(decoding.decoder.holding());
    decoding.feed("ab");
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // two macro arguments.
    EXPECT_EQ(decoding.keys, (Keys{"a", "b"}));
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsStillOneKey) {
    Decoding decoding;
    // The cut goes through the number 17 itself. If the 1 were lost over the pause, the rest would
    // read as ESC [7~, which is Home, instead of F6.
    decoding.feed("\x1b[1");
    decoding.pause(10);
    decoding.feed("7~");
    EXPECT_EQ(decoding.keys, Keys{std::string(core::KeyF6)});
    EXPECT_FALSE(decoding.decoder.holding());
}

TEST(KeyDecoder, KeysComeOutAtOnceWithoutWaiting) {
    Decoding decoding;
    // No pause is reported in this test: each sequence has to be complete at its own last byte.
    // The letter b directly after ESC [A is a key of its own, because A already ended the arrow.
    decoding.feed("a\x1b[Ab\x1bOP");
    // ESC O alone could still be Alt-O and would be held, but the P makes it F1, so nothing is
    // left waiting.
    EXPECT_FALSE(decoding.decoder.holding());
    EXPECT_EQ(printable(decoding.keys), printable({"a", ext(72), "b", ext(59)}));
}

}  // namespace
