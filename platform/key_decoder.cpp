#include "platform/key_decoder.h"

#include <optional>
#include <string_view>

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr char Esc = '\x1b';
// Longer escape sequences than this are no key of any terminal.
constexpr std::size_t MaxSequenceLength = 16;

std::string extendedKey(std::uint8_t scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

// The PC scan codes of one key: plain and with Shift, Ctrl or Alt held. 0 where the PC
// keyboard has no such form; the plain key is given then.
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
// ESC [ [ letter: the Linux console's F1-F5.
constexpr LetteredKey LinuxConsoleKeys[] = {
    {'A', F1}, {'B', F2}, {'C', F3}, {'D', F4}, {'E', F5},
};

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

// xterm's modifier parameter is 1 + (Shift 1 | Alt 2 | Ctrl 4 | Meta 8).
std::string keyWithModifier(const ScanCodes& codes, int modifier) {
    int held = modifier - 1;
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

// What the bytes held so far amount to.
enum class Outcome {
    Partial,   // may still become a key: hold on
    Key,       // a key
    Bytes,     // every byte is a key of its own
    NoMatch,   // cannot become a key: the first byte stands for itself
    Unknown,   // a complete escape sequence of a key the PC lacks: dropped whole
    CutShort,  // an escape sequence broken off by its last byte, which is decoded afresh
};

struct Match {
    Outcome outcome;
    std::string key;
};

Match keyMatch(std::optional<std::string> key) {
    if (!key) return {Outcome::Unknown, {}};
    return {Outcome::Key, std::move(*key)};
}

Match scanCodeMatch(std::optional<std::uint8_t> code) {
    if (!code) return {Outcome::Unknown, {}};
    return {Outcome::Key, extendedKey(*code)};
}

bool isPrintable(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

// Parameter and intermediate bytes of a control sequence, and its final byte.
bool isParameterByte(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x3F;
}
bool isFinalByte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

// ESC [ parameters final.
std::optional<std::string> controlSequenceKey(std::string_view parameters, char final) {
    std::optional<Parameters> params = parseParameters(parameters);
    if (!params) return std::nullopt;
    std::optional<ScanCodes> codes;
    if (final == '~') {
        if (params->first) codes = findNumbered(*params->first);
    } else if (params->first.value_or(1) == 1) {
        codes = findLettered(LetteredKeys, final);
    }
    if (!codes) return std::nullopt;
    return keyWithModifier(*codes, params->modifier);
}

std::optional<std::uint8_t> plainCode(std::optional<ScanCodes> codes) {
    if (!codes) return std::nullopt;
    return codes->plain;
}

Match matchControlSequence(std::string_view body) {  // what follows ESC [
    if (body.empty()) return {Outcome::Partial, {}};
    auto last = static_cast<unsigned char>(body.back());
    if (body[0] == '[') {  // ESC [ [ and one character
        if (body.size() == 1) return {Outcome::Partial, {}};
        if (!isPrintable(last)) return {Outcome::CutShort, {}};
        return scanCodeMatch(plainCode(findLettered(LinuxConsoleKeys, body[1])));
    }
    if (isParameterByte(last)) {
        // No terminal's key is this long: a runaway is dropped as far as it is held.
        return {body.size() + 2 < MaxSequenceLength ? Outcome::Partial : Outcome::Unknown, {}};
    }
    if (isFinalByte(last)) {
        return keyMatch(controlSequenceKey(body.substr(0, body.size() - 1), body.back()));
    }
    return {Outcome::CutShort, {}};
}

Match matchEscape(std::string_view held) {
    if (held.size() == 1) return {Outcome::Partial, {}};
    auto second = static_cast<unsigned char>(held[1]);
    if (second == '[') return matchControlSequence(held.substr(2));
    if (second == 'O') {  // ESC O and one character
        if (held.size() == 2) return {Outcome::Partial, {}};
        if (!isPrintable(static_cast<unsigned char>(held[2]))) return {Outcome::CutShort, {}};
        return scanCodeMatch(plainCode(findLettered(LetteredKeys, held[2])));
    }
    // Before a control byte, another ESC or a byte above 127, ESC is a key of its own.
    if (!isPrintable(second)) return {Outcome::NoMatch, {}};
    return scanCodeMatch(altScanCode(held[1]));
}

bool isContinuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

bool isUtf8Lead(unsigned char byte) {
    return byte >= 0xC2 && byte <= 0xF4;
}

// The second byte's narrower range that rules out overlong forms, surrogates and code
// points beyond U+10FFFF.
bool secondByteFits(unsigned char lead, unsigned char second) {
    switch (lead) {
        case 0xE0: return second >= 0xA0;
        case 0xED: return second <= 0x9F;
        case 0xF0: return second >= 0x90;
        case 0xF4: return second <= 0x8F;
        default: return true;
    }
}

Match matchUtf8(std::string_view held) {
    auto lead = static_cast<unsigned char>(held[0]);
    std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    for (std::size_t i = 1; i < held.size(); ++i) {
        auto byte = static_cast<unsigned char>(held[i]);
        if (!isContinuation(byte) || (i == 1 && !secondByteFits(lead, byte))) {
            return {Outcome::NoMatch, {}};
        }
    }
    if (held.size() < length) return {Outcome::Partial, {}};
    char32_t codePoint = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(held[i]) & 0x3F);
    }
    std::optional<std::uint8_t> code = unicodeToCp437(codePoint);
    // Twins below 128 are control keys' glyphs or ASCII, which come as single bytes.
    if (!code || *code < 128) return {Outcome::Bytes, {}};
    return {Outcome::Key, std::string(1, static_cast<char>(*code))};
}

// The key a byte is on its own.
std::string plainKey(unsigned char byte) {
    if (byte == 0) return extendedKey(3);        // Ctrl-@ as the PC gives it
    if (byte == 0x7F) return std::string("\b");  // the Backspace key of most terminals
    return std::string(1, static_cast<char>(byte));
}

Match matchHeld(std::string_view held) {
    auto first = static_cast<unsigned char>(held[0]);
    if (first == Esc) return matchEscape(held);
    if (isUtf8Lead(first)) return matchUtf8(held);
    return {Outcome::Key, plainKey(first)};
}

}  // namespace

void KeyDecoder::feed(std::uint8_t byte, const KeySink& deliver) {
    held_.push_back(static_cast<char>(byte));
    resolve(deliver);
}

void KeyDecoder::timeout(int elapsedMs, const KeySink& deliver) {
    if (elapsedMs < EscapeTimeoutMs) return;
    while (!held_.empty()) {
        if (held_ == "\x1b") {
            deliver(std::string(1, Esc));
            held_.clear();
        } else if (held_ == "\x1bO") {  // Alt-O, not the start of a key after all
            deliver(extendedKey(*letterScanCode('o')));
            held_.clear();
        } else if (held_[0] == Esc) {
            held_.clear();  // a sequence cut short by the pause: no key of the PC's
        } else {
            deliverFirstHeldByte(deliver);  // UTF-8 cut short: its bytes
        }
    }
}

void KeyDecoder::resolve(const KeySink& deliver) {
    Match match = matchHeld(held_);
    switch (match.outcome) {
        case Outcome::Partial: return;
        case Outcome::Key:
            deliver(std::move(match.key));
            held_.clear();
            return;
        case Outcome::Bytes:
            for (char byte : held_) deliver(plainKey(static_cast<unsigned char>(byte)));
            held_.clear();
            return;
        case Outcome::NoMatch: deliverFirstHeldByte(deliver); return;
        case Outcome::Unknown: held_.clear(); return;
        case Outcome::CutShort: dropHeldBeforeLastByte(deliver); return;
    }
}

void KeyDecoder::deliverFirstHeldByte(const KeySink& deliver) {
    std::string rest = held_.substr(1);
    deliver(plainKey(static_cast<unsigned char>(held_[0])));
    held_.clear();
    for (char byte : rest) feed(static_cast<std::uint8_t>(byte), deliver);
}

void KeyDecoder::dropHeldBeforeLastByte(const KeySink& deliver) {
    const char last = held_.back();
    held_.clear();
    feed(static_cast<std::uint8_t>(last), deliver);
}

}  // namespace platform
