// The key decoder fed arbitrary terminal bytes with pauses between them.
//
// The input is the byte stream, with 0xFF as an escape: 0xFF 0xFF feeds one 0xFF, and
// 0xFF n is a pause of n ms (below or above the Esc time-out). After the input a pause
// of the full time-out lets every held byte out.
//
// Checked: every key is one character or NUL and a scan code; a byte that cannot begin
// a sequence, fed while nothing is held, is one key at once; a short pause changes
// nothing and a full one leaves nothing held; and nothing is dropped: every ESC and NUL
// comes out as Esc or begins an extended key, and every other control byte comes out as
// a key of its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/key_decoder.h"

namespace {

using fuzz::require;
using platform::KeyDecoder;

constexpr std::uint8_t Escape = 0xFF;
constexpr std::uint8_t Esc = 0x1B;
// A terminal's longest key sequence is far shorter: the decoder must let go by then.
constexpr int LongestHold = 64;

bool isControl(std::uint8_t byte) {
    return (byte >= 1 && byte < 32 && byte != Esc) || byte == 0x7F;
}

bool isUtf8Lead(std::uint8_t byte) {
    return byte >= 0xC2 && byte <= 0xF4;
}

// What a byte is on its own, as the decoder's header gives it.
std::string plainKey(std::uint8_t byte) {
    if (byte == 0) return std::string{'\0', '\3'};
    if (byte == 0x7F) return "\b";
    return std::string(1, static_cast<char>(byte));
}

struct Counts {
    std::size_t escAndNulFed = 0;
    std::size_t controlFed = 0;
    std::size_t escKeys = 0;
    std::size_t extendedKeys = 0;
    std::size_t controlKeys = 0;
    std::size_t keys = 0;
    std::size_t fed = 0;
};

void checkKey(const std::string& key, Counts& counts) {
    require(key.size() == 1 || key.size() == 2, "a key is one or two characters");
    if (key.size() == 2) {
        require(key[0] == '\0' && key[1] != '\0', "an extended key is NUL and a scan code");
        ++counts.extendedKeys;
    } else {
        auto code = static_cast<std::uint8_t>(key[0]);
        require(code != 0 && code != 0x7F, "NUL and DEL never come out as themselves");
        if (code == Esc) ++counts.escKeys;
        if (isControl(code)) ++counts.controlKeys;
    }
    ++counts.keys;
}

// Takes every key that is ready; returns them in order.
std::string takeKeys(KeyDecoder& decoder, Counts& counts, std::size_t& taken) {
    std::string keys;
    taken = 0;
    while (decoder.hasKey()) {
        std::string key = decoder.takeKey();
        checkKey(key, counts);
        keys += key;
        ++taken;
    }
    require(decoder.takeKey().empty(), "no key is taken when none is ready");
    return keys;
}

void feedByte(KeyDecoder& decoder, std::uint8_t byte, Counts& counts, int& quietFeeds) {
    const bool wasHolding = decoder.holding();
    decoder.feed(byte);
    ++counts.fed;
    if (byte == Esc || byte == 0) ++counts.escAndNulFed;
    if (isControl(byte)) ++counts.controlFed;
    std::size_t taken = 0;
    const std::string keys = takeKeys(decoder, counts, taken);
    if (!wasHolding && byte != Esc && !isUtf8Lead(byte)) {
        require(taken == 1 && keys == plainKey(byte) && !decoder.holding(),
                "a byte that begins no sequence is its own key at once");
    }
    quietFeeds = taken == 0 ? quietFeeds + 1 : 0;
    require(quietFeeds < LongestHold, "held bytes are let go within a sequence's length");
}

void pause(KeyDecoder& decoder, int elapsedMs, Counts& counts) {
    const bool wasHolding = decoder.holding();
    decoder.timeout(elapsedMs);
    std::size_t taken = 0;
    takeKeys(decoder, counts, taken);
    if (elapsedMs < KeyDecoder::EscapeTimeoutMs) {
        require(taken == 0 && decoder.holding() == wasHolding, "a short pause changes nothing");
    } else {
        require(!decoder.holding(), "a full pause lets every held byte out");
        require(taken > 0 || !wasHolding, "held bytes come out after a full pause");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyDecoder decoder;
    Counts counts;
    int quietFeeds = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != Escape) {
            feedByte(decoder, data[i], counts, quietFeeds);
        } else if (i + 1 < size) {
            const std::uint8_t next = data[++i];
            if (next == Escape) {
                feedByte(decoder, Escape, counts, quietFeeds);
            } else {
                pause(decoder, next, counts);
                if (!decoder.holding()) quietFeeds = 0;
            }
        }
    }
    pause(decoder, KeyDecoder::EscapeTimeoutMs, counts);
    require(counts.escAndNulFed == counts.escKeys + counts.extendedKeys,
            "every ESC and NUL is Esc or begins an extended key");
    require(counts.controlFed == counts.controlKeys, "every control byte is a key of its own");
    require(counts.keys <= counts.fed, "no key comes out of nothing");
    return 0;
}
