#include "platform/keyboard/key_decoder.h"

#include <optional>
#include <string_view>

#include "platform/text/cp437.h"
#include "platform/text/utf8.h"

namespace platform {

namespace {

constexpr std::uint8_t Esc = 0x1B;
constexpr std::uint8_t Bell = 0x07;
// No key's control sequence has more parameter bytes than this ("24;16"); a longer one
// is followed to its end but not kept.
constexpr std::size_t MaxKeptParameters = 16;

std::string extendedKey(std::uint8_t scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

// The PC scan codes of one key: plain and with Shift, Ctrl or Alt held. 0 where the PC
// keyboard has no such form; the plain key is given instead.
struct ScanCodes {
    std::uint8_t plain, shift, ctrl, alt;
};

constexpr ScanCodes F1{59, 84, 94, 104}, F2{60, 85, 95, 105}, F3{61, 86, 96, 106},
    F4{62, 87, 97, 107}, F5{63, 88, 98, 108}, F6{64, 89, 99, 109}, F7{65, 90, 100, 110},
    F8{66, 91, 101, 111}, F9{67, 92, 102, 112}, F10{68, 93, 103, 113}, F11{133, 135, 137, 139},
    F12{134, 136, 138, 140};
// Shift does not change the cursor block's keys on the PC.
constexpr ScanCodes Home{71, 0, 119, 151}, Up{72, 0, 141, 152}, PageUp{73, 0, 132, 153},
    Left{75, 0, 115, 155}, Right{77, 0, 116, 157}, End{79, 0, 117, 159}, Down{80, 0, 145, 160},
    PageDown{81, 0, 118, 161}, Insert{82, 0, 146, 162}, Delete{83, 0, 147, 163};
// The keypad's 5 without Num Lock, and Shift-Tab (the PC's back-tab).
constexpr ScanCodes KeypadFive{76, 0, 143, 0}, ShiftTab{15, 0, 0, 0};

// ESC [ number ~ (VT, Linux console, rxvt; xterm for all but F1-F4 and Home/End).
struct NumberedKey {
    int number;
    ScanCodes codes;
};
// clang-format off
constexpr NumberedKey NumberedKeys[] = {
    {1, Home},      // VT "Find", Linux console Home
    {2, Insert},
    {3, Delete},
    {4, End},       // VT "Select", Linux console End
    {5, PageUp},
    {6, PageDown},
    {7, Home},      // rxvt
    {8, End},       // rxvt
    {11, F1},       // VT, rxvt
    {12, F2},
    {13, F3},
    {14, F4},
    {15, F5},       // xterm, VT, rxvt
    {17, F6},       // 16 was never used
    {18, F7},
    {19, F8},
    {20, F9},
    {21, F10},
    {23, F11},      // 22 was never used
    {24, F12},
};
// clang-format on

// ESC [ letter and ESC [ 1 ; modifier letter (xterm normal mode), ESC O letter (xterm
// application mode; F1-F4 always come this way from xterm).
struct LetteredKey {
    char letter;
    ScanCodes codes;
};
// clang-format off
constexpr LetteredKey LetteredKeys[] = {
    {'A', Up},  {'B', Down}, {'C', Right}, {'D', Left}, {'H', Home},
    {'F', End}, {'P', F1},   {'Q', F2},    {'R', F3},   {'S', F4},
    {'E', KeypadFive},  // xterm
    {'G', KeypadFive},  // Linux console, PuTTY
    {'Z', ShiftTab},
};
// clang-format on

// ESC O letter from the keypad in application mode: the character it types in numeric
// mode, as the PC's keypad with Num Lock gives it (the keypad's comma and equals sign,
// which the PC lacks, as "." and nothing).
struct KeypadKey {
    char letter;
    char typed;
};
// clang-format off
constexpr KeypadKey KeypadKeys[] = {
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'},
    {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
    {'k', '+'}, {'m', '-'}, {'j', '*'}, {'o', '/'}, {'n', '.'}, {'l', '.'},
    {'M', '\r'},  // Enter
};
// clang-format on

std::optional<char> keypadCharacter(char letter) {
    for (const KeypadKey& key : KeypadKeys) {
        if (key.letter == letter) return key.typed;
    }
    return std::nullopt;
}

// ESC [ [ letter: the Linux console's F1-F5.
constexpr LetteredKey LinuxConsoleKeys[] = {
    {'A', F1}, {'B', F2}, {'C', F3}, {'D', F4}, {'E', F5},
};

// Alt with a control key comes as ESC and the key's byte. This table holds the PC codes
// for the keys the PC has; Alt with any other control byte is dropped.
struct AltControlKey {
    std::uint8_t byte;
    std::uint8_t scanCode;
};
// clang-format off
constexpr AltControlKey AltControlKeys[] = {
    {0x08, 14},   // Alt-Backspace, as BS
    {0x7F, 14},   // Alt-Backspace, as DEL (most terminals' Backspace)
    {0x09, 165},  // Alt-Tab
    {0x0D, 28},   // Alt-Enter
};
// clang-format on

// Alt and a letter: the scan code of the letter's key, by keyboard row.
std::optional<std::uint8_t> letterScanCode(char letter) {
    constexpr std::string_view Rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    constexpr std::uint8_t FirstCodes[] = {16, 30, 44};
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    for (int row = 0; row < 3; ++row) {
        std::size_t at = Rows[row].find(letter);
        if (at != std::string_view::npos) return static_cast<std::uint8_t>(FirstCodes[row] + at);
    }
    return std::nullopt;
}

// Alt and a printable character: the PC's code for a letter, the digits of the top row
// (Alt-1 120 to Alt-0 129), "-" and "="; none for the rest.
std::optional<std::uint8_t> altScanCode(char character) {
    constexpr std::string_view TopRow = "1234567890-=";
    constexpr std::uint8_t AltOne = 120;
    std::size_t at = TopRow.find(character);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(AltOne + at);
    return letterScanCode(character);
}

std::optional<std::uint8_t> altControlScanCode(std::uint8_t byte) {
    for (const AltControlKey& key : AltControlKeys) {
        if (key.byte == byte) return key.scanCode;
    }
    return std::nullopt;
}

// xterm's modifier parameter is 1 + (Shift 1 | Alt 2 | Ctrl 4 | Meta 8); `alt` adds Alt,
// as an ESC before the sequence does.
constexpr int AltHeld = 2;
std::string keyWithModifier(const ScanCodes& codes, int modifier, bool alt) {
    int held = (modifier - 1) | (alt ? AltHeld : 0);
    std::uint8_t code = 0;
    if (held & 4) {
        code = codes.ctrl;
    } else if (held & 2) {
        code = codes.alt;
    } else if (held & 1) {
        code = codes.shift;
    }
    return extendedKey(code != 0 ? code : codes.plain);
}

template <typename Table>
std::optional<ScanCodes> findLettered(const Table& table, char letter) {
    for (const LetteredKey& key : table) {
        if (key.letter == letter) return key.codes;
    }
    return std::nullopt;
}

std::optional<ScanCodes> findNumbered(int number) {
    for (const NumberedKey& key : NumberedKeys) {
        if (key.number == number) return key.codes;
    }
    return std::nullopt;
}

// The parameters of a control sequence: up to two numbers separated by ';'.
struct Parameters {
    std::optional<int> first;
    int modifier = 1;
};

std::optional<Parameters> parseParameters(std::string_view text) {
    Parameters result;
    std::optional<int> fields[2];
    int field = 0;
    for (char c : text) {
        if (c == ';') {
            if (++field > 1) return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            int value = fields[field].value_or(0) * 10 + (c - '0');
            if (value > 255) return std::nullopt;
            fields[field] = value;
        } else {
            return std::nullopt;
        }
    }
    result.first = fields[0];
    result.modifier = fields[1].value_or(1);
    return result;
}

bool isPrintable(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

bool isControl(std::uint8_t byte) {
    return byte < 0x20 || byte == 0x7F;
}

// Parameter and intermediate bytes of a control sequence, and its final byte.
bool isParameterByte(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x3F;
}
bool isFinalByte(std::uint8_t byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

// ESC [ parameters final, with Alt held or not.
std::optional<std::string> controlSequenceKey(std::string_view parameters, char final, bool alt) {
    std::optional<Parameters> params = parseParameters(parameters);
    if (!params) return std::nullopt;
    std::optional<ScanCodes> codes;
    if (final == '~') {
        if (params->first) codes = findNumbered(*params->first);
    } else if (params->first.value_or(1) == 1) {
        codes = findLettered(LetteredKeys, final);
    }
    if (!codes) return std::nullopt;
    return keyWithModifier(*codes, params->modifier, alt);
}

bool isContinuation(std::uint8_t byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

bool isUtf8Lead(std::uint8_t byte) {
    return byte >= 0xC2 && byte <= 0xF4;
}

std::size_t utf8Length(std::uint8_t lead) {
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// True when the second byte is in the narrower range that some lead bytes allow. The
// range rules out overlong forms, surrogates and code points beyond U+10FFFF.
bool secondByteFits(std::uint8_t lead, std::uint8_t second) {
    switch (lead) {
        case 0xE0: return second >= 0xA0;
        case 0xED: return second <= 0x9F;
        case 0xF0: return second >= 0x90;
        case 0xF4: return second <= 0x8F;
        default: return true;
    }
}

// The code page 437 code of a whole UTF-8 character, if it has one above 127. (A code
// below 128 is a control key's glyph or ASCII, which comes as a single byte.)
std::optional<std::uint8_t> cp437CodeOfUtf8(std::string_view character) {
    std::size_t at = 0;
    char32_t codePoint = 0;
    if (!takeUtf8(character, at, codePoint)) return std::nullopt;
    std::optional<std::uint8_t> code = unicodeToCp437(codePoint);
    if (!code || *code < 128) return std::nullopt;
    return code;
}

// The key a single byte gives on its own.
std::string plainKey(std::uint8_t byte) {
    if (byte == 0) return extendedKey(3);        // Ctrl-@ as the PC gives it
    if (byte == 0x7F) return std::string("\b");  // the Backspace key of most terminals
    return std::string(1, static_cast<char>(byte));
}

void deliverScanCode(std::optional<std::uint8_t> code, const KeySink& deliver) {
    if (code) deliver(extendedKey(*code));
}

}  // namespace

void KeyDecoder::feed(std::uint8_t byte, const KeySink& deliver) {
    switch (state_) {
        case State::Ground: startWith(byte, deliver); return;
        case State::Escape: afterEscape(byte, deliver); return;
        case State::AltEscape: afterAltEscape(byte, deliver); return;
        case State::ControlSequence: inControlSequence(byte, deliver); return;
        case State::ConsoleKey:
        case State::ThreeByteKey: lastByteOfKey(byte, deliver); return;
        case State::StringOrAlt:  // a byte follows: a string after all
            held_.clear();
            state_ = State::String;
            inString(byte, deliver);
            return;
        case State::String: inString(byte, deliver); return;
        case State::StringEscape: afterStringEscape(byte, deliver); return;
        case State::Utf8: inUtf8(byte, deliver); return;
    }
}

void KeyDecoder::timeout(int elapsedMs, const KeySink& deliver) {
    if (elapsedMs < EscapeTimeoutMs || state_ == State::Ground) return;
    switch (state_) {
        case State::Escape: deliver(std::string(1, static_cast<char>(Esc))); break;
        case State::AltEscape:
            deliver(std::string(1, static_cast<char>(Esc)));
            deliver(std::string(1, static_cast<char>(Esc)));
            break;
        case State::ThreeByteKey:  // Alt-O, not the start of a key after all
            if (!alt_) deliverScanCode(letterScanCode('O'), deliver);
            break;
        case State::StringOrAlt: deliverScanCode(letterScanCode(held_[0]), deliver); break;
        case State::Utf8:  // cut short: its bytes, unless Alt was held with it
            if (!alt_) deliverHeldBytes(deliver);
            break;
        default: break;  // a sequence cut short by the pause: no key of the PC's
    }
    finish();
}

void KeyDecoder::startWith(std::uint8_t byte, const KeySink& deliver) {
    if (byte == Esc) {
        state_ = State::Escape;
    } else if (byte >= 0x80 && !charset_.utf8) {
        const std::uint8_t code = charset_.highCodes[byte - 0x80u];
        deliver(code != 0 ? std::string(1, static_cast<char>(code)) : std::string(RefusedKey));
    } else if (isUtf8Lead(byte)) {
        held_.push_back(static_cast<char>(byte));
        state_ = State::Utf8;
    } else {
        deliver(plainKey(byte));
    }
}

// ESC and one byte: the start of a longer sequence, or Alt and a key.
void KeyDecoder::afterEscape(std::uint8_t byte, const KeySink& deliver) {
    switch (byte) {
        case '[': state_ = State::ControlSequence; return;
        case 'O': state_ = State::ThreeByteKey; return;
        case 'P':
        case 'X':
            held_.push_back(static_cast<char>(byte));
            state_ = State::StringOrAlt;
            return;
        case ']':
        case '^':
        case '_': state_ = State::String; return;
        case Esc: state_ = State::AltEscape; return;
        default: break;
    }
    finish();
    if (charset_.utf8 && isUtf8Lead(byte)) {  // Alt and a character the PC has no Alt key for
        alt_ = true;
        held_.push_back(static_cast<char>(byte));
        state_ = State::Utf8;
    } else if (isPrintable(byte)) {
        deliverScanCode(altScanCode(static_cast<char>(byte)), deliver);
    } else if (isControl(byte)) {
        deliverScanCode(altControlScanCode(byte), deliver);
    }
    // Any other byte above 127 after ESC is Alt with a key the PC lacks: dropped.
}

// ESC ESC and one more byte: Alt and a key's sequence, or Esc and then whatever the
// second ESC and the byte begin.
void KeyDecoder::afterAltEscape(std::uint8_t byte, const KeySink& deliver) {
    if (byte == '[' || byte == 'O') {
        alt_ = true;
        state_ = byte == '[' ? State::ControlSequence : State::ThreeByteKey;
        return;
    }
    deliver(std::string(1, static_cast<char>(Esc)));
    state_ = State::Escape;
    afterEscape(byte, deliver);
}

void KeyDecoder::inControlSequence(std::uint8_t byte, const KeySink& deliver) {
    if (byte == '[' && held_.empty() && !overlong_) {  // ESC [ [
        state_ = State::ConsoleKey;
    } else if (isParameterByte(byte)) {
        if (held_.size() < MaxKeptParameters) {
            held_.push_back(static_cast<char>(byte));
        } else {
            overlong_ = true;
        }
    } else if (isFinalByte(byte)) {
        std::optional<std::string> key;
        if (!overlong_) key = controlSequenceKey(held_, static_cast<char>(byte), alt_);
        if (key) deliver(std::move(*key));
        finish();
    } else {
        cutShort(byte, deliver);
    }
}

// The one character after ESC O or ESC [ [.
void KeyDecoder::lastByteOfKey(std::uint8_t byte, const KeySink& deliver) {
    if (!isPrintable(byte)) {
        cutShort(byte, deliver);
        return;
    }
    const bool console = state_ == State::ConsoleKey;
    const auto letter = static_cast<char>(byte);
    std::optional<ScanCodes> codes =
        console ? findLettered(LinuxConsoleKeys, letter) : findLettered(LetteredKeys, letter);
    if (codes) {
        deliver(keyWithModifier(*codes, 1, alt_));
    } else if (std::optional<char> typed = keypadCharacter(letter); typed && !console && !alt_) {
        deliver(std::string(1, *typed));
    }
    finish();
}

// A string's text is any printable byte or byte above 127; BEL or ST ends it.
void KeyDecoder::inString(std::uint8_t byte, const KeySink& deliver) {
    if (byte == Bell) {
        finish();
    } else if (byte == Esc) {
        state_ = State::StringEscape;
    } else if (isControl(byte)) {
        cutShort(byte, deliver);
    }
}

void KeyDecoder::afterStringEscape(std::uint8_t byte, const KeySink& deliver) {
    finish();
    if (byte == '\\') return;  // ST: the string is complete
    state_ = State::Escape;
    afterEscape(byte, deliver);
}

void KeyDecoder::inUtf8(std::uint8_t byte, const KeySink& deliver) {
    const auto lead = static_cast<std::uint8_t>(held_[0]);
    if (!isContinuation(byte) || (held_.size() == 1 && !secondByteFits(lead, byte))) {
        if (!alt_) deliverHeldBytes(deliver);  // malformed: the bytes so far are keys
        cutShort(byte, deliver);
        return;
    }
    held_.push_back(static_cast<char>(byte));
    if (held_.size() < utf8Length(lead)) return;
    if (!alt_) {
        std::optional<std::uint8_t> code = cp437CodeOfUtf8(held_);
        deliver(code ? std::string(1, static_cast<char>(*code)) : std::string(RefusedKey));
    }
    finish();
}

// The sequence held is dropped; the byte that broke it off is decoded afresh.
void KeyDecoder::cutShort(std::uint8_t byte, const KeySink& deliver) {
    finish();
    feed(byte, deliver);
}

void KeyDecoder::deliverHeldBytes(const KeySink& deliver) {
    for (char byte : held_) deliver(plainKey(static_cast<std::uint8_t>(byte)));
}

void KeyDecoder::finish() {
    state_ = State::Ground;
    alt_ = false;
    overlong_ = false;
    held_.clear();
}

}  // namespace platform
