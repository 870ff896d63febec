// The key decoder fed arbitrary terminal bytes with pauses between them.
//
// The input is the byte stream, with 0xFF as an escape: 0xFF 0xFF feeds one 0xFF, and
// 0xFF n is a pause of n ms (below or above the Esc time-out). After the input a pause
// of the full time-out lets every held byte out.
//
// Checked: every key is one character or NUL and a scan code; a byte that cannot begin
// a sequence, fed while nothing is held, is one key at once; a short pause changes
// nothing and a full one leaves nothing held; no key comes out of nothing. Escape
// sequences may be dropped whole, but never what lies outside them: every NUL comes out
// as the PC's extended 3 and every other control byte as a key of its own; an ESC is
// always held at first, and comes out as Esc when a full pause or a control byte follows
// it; no more Esc keys come out than ESC bytes went in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/key_decoder.h"

namespace {

using fuzz::require;
using platform::KeyDecoder;

constexpr std::uint8_t Escape = 0xFF;
constexpr std::uint8_t Esc = 0x1B;
// A terminal's longest key sequence is far shorter: the decoder must let go by then.
constexpr int LongestHold = 64;
const std::string NulKey{'\0', '\3'};

bool isControl(std::uint8_t byte) {
    return (byte >= 1 && byte < 32 && byte != Esc) || byte == 0x7F;
}

bool isUtf8Lead(std::uint8_t byte) {
    return byte >= 0xC2 && byte <= 0xF4;
}

// What a byte is on its own, as the decoder's header gives it.
std::string plainKey(std::uint8_t byte) {
    if (byte == 0) return NulKey;
    if (byte == 0x7F) return "\b";
    return std::string(1, static_cast<char>(byte));
}

struct Counts {
    std::size_t escFed = 0;
    std::size_t nulFed = 0;
    std::size_t controlFed = 0;
    std::size_t escKeys = 0;
    std::size_t nulKeys = 0;
    std::size_t controlKeys = 0;
    std::size_t keys = 0;
    std::size_t fed = 0;
};

struct Run {
    KeyDecoder decoder;
    std::vector<std::string> delivered;  // since the last look
    const KeyDecoder::KeySink collect = [this](std::string key) {
        delivered.push_back(std::move(key));
    };
    Counts counts;
    // Feeds in a row that let nothing go (no key, bytes still held) since the last ESC,
    // which always begins a sequence of its own.
    int quietFeeds = 0;
    bool escJustFed = false;  // the last thing that happened was feeding an ESC
};

void checkKey(const std::string& key, Counts& counts) {
    require(key.size() == 1 || key.size() == 2, "a key is one or two characters");
    if (key.size() == 2) {
        require(key[0] == '\0' && key[1] != '\0', "an extended key is NUL and a scan code");
        if (key == NulKey) ++counts.nulKeys;
    } else {
        auto code = static_cast<std::uint8_t>(key[0]);
        require(code != 0 && code != 0x7F, "NUL and DEL never come out as themselves");
        if (code == Esc) ++counts.escKeys;
        if (isControl(code)) ++counts.controlKeys;
    }
    ++counts.keys;
}

// Takes every key delivered since the last look; returns them in order, each as its text.
std::string takeKeys(Run& run, std::size_t& taken, std::string& first) {
    std::string keys;
    taken = 0;
    for (const std::string& key : run.delivered) {
        checkKey(key, run.counts);
        if (taken == 0) first = key;
        keys += key;
        ++taken;
    }
    run.delivered.clear();
    return keys;
}

void feedByte(Run& run, std::uint8_t byte) {
    const bool wasHolding = run.decoder.holding();
    run.decoder.feed(byte, run.collect);
    Counts& counts = run.counts;
    ++counts.fed;
    if (byte == Esc) ++counts.escFed;
    if (byte == 0) ++counts.nulFed;
    if (isControl(byte)) ++counts.controlFed;
    std::size_t taken = 0;
    std::string first;
    const std::string keys = takeKeys(run, taken, first);
    if (!wasHolding && byte != Esc && !isUtf8Lead(byte)) {
        require(taken == 1 && keys == plainKey(byte) && !run.decoder.holding(),
                "a byte that begins no sequence is its own key at once");
    }
    if (byte == Esc) require(run.decoder.holding(), "an ESC is held until it is known");
    if (run.escJustFed && (isControl(byte) || byte == 0 || byte == Esc)) {
        require(taken >= 1 && first == "\x1b", "an ESC before a control byte is Esc");
    }
    run.escJustFed = byte == Esc;
    const bool quiet = byte != Esc && taken == 0 && run.decoder.holding();
    run.quietFeeds = quiet ? run.quietFeeds + 1 : 0;
    require(run.quietFeeds < LongestHold, "held bytes are let go within a sequence's length");
}

void pause(Run& run, int elapsedMs) {
    const bool wasHolding = run.decoder.holding();
    run.decoder.timeout(elapsedMs, run.collect);
    std::size_t taken = 0;
    std::string first;
    const std::string keys = takeKeys(run, taken, first);
    if (elapsedMs < KeyDecoder::EscapeTimeoutMs) {
        require(taken == 0 && run.decoder.holding() == wasHolding, "a short pause changes nothing");
        return;
    }
    require(!run.decoder.holding(), "a full pause lets every held byte out");
    if (run.escJustFed) require(keys == "\x1b", "a lone ESC is Esc after a full pause");
    run.escJustFed = false;
    run.quietFeeds = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Run run;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != Escape) {
            feedByte(run, data[i]);
        } else if (i + 1 < size) {
            const std::uint8_t next = data[++i];
            if (next == Escape) {
                feedByte(run, Escape);
            } else {
                pause(run, next);
            }
        }
    }
    pause(run, KeyDecoder::EscapeTimeoutMs);
    const Counts& counts = run.counts;
    require(counts.nulFed == counts.nulKeys, "every NUL comes out as the extended key 3");
    require(counts.controlFed == counts.controlKeys, "every control byte is a key of its own");
    require(counts.escKeys <= counts.escFed, "no Esc comes out of nothing");
    require(counts.keys <= counts.fed, "no key comes out of nothing");
    return 0;
}
