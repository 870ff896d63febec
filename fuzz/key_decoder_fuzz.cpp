// The key decoder fed arbitrary terminal bytes with pauses and terminal replies between
// them.
//
// The input is the byte stream, with 0xFF as an escape: 0xFF 0xFF feeds one 0xFF, 0xFF
// 0xFE k feeds terminal reply k (of the table below, k taken modulo its length), and any
// other 0xFF n is a pause of n ms (below or above the Esc time-out). After the input a
// pause of the full time-out lets every held byte out.
//
// Checked: every key is one character, NUL and a scan code, or the empty key of a
// character the PC lacks; a byte that cannot begin
// a sequence, fed while nothing is held, is one key at once; a short pause changes
// nothing and a full one leaves nothing held; no key comes out of nothing. A complete
// terminal reply, of whatever length, fed while nothing is held gives no key and leaves
// nothing held. Escape sequences may be dropped whole, but no control byte is held or
// lost: one that follows no ESC comes out as its own key (a BEL may end a string), one
// right after an ESC is Alt and that key, as the PC has it or nothing. Every ESC typed in
// a burst is an Esc but the last, which is Alt with the key after it, or an Esc of its
// own on a full pause; Esc comes from nothing else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/keyboard/key_decoder.h"

namespace {

using fuzz::require;
using platform::KeyDecoder;
using Keys = std::vector<std::string>;

constexpr std::uint8_t Escape = 0xFF;
constexpr std::uint8_t ReplyMark = 0xFE;
constexpr std::uint8_t Esc = 0x1B;
constexpr std::uint8_t Bell = 0x07;
const std::string EscKey = "\x1b";

// What terminals send unasked or in answer to a query: no key of the PC's.
const std::vector<std::string>& replies() {
    static const std::vector<std::string> table = {
        "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",  // device attributes
        "\x1b[>41;330;0c",                         // secondary device attributes
        "\x1b[12;40R",                             // cursor report
        "\x1b[I",                                  // focus in
        "\x1b[O",                                  // focus out
        "\x1b[200~",                               // bracketed paste begins
        "\x1b[?2004;1$y",                          // mode report
        "\x1b]11;rgb:ffff/ffff/dddd\x1b\\",        // colour report, ST
        "\x1b]10;rgb:0000/0000/0000\a",            // colour report, BEL
        "\x1bP1$r0m\x1b\\",                        // status string
        "\x1b_Gi=1;OK\x1b\\",                      // application program command
        "\x1b]52;c;" + std::string(5000, 'Q') + "\a",
        "\x1b[" + std::string(5000, '1') + "m",
    };
    return table;
}

bool isControl(std::uint8_t byte) {
    return (byte < 32 && byte != Esc) || byte == 0x7F;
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

// Alt and a control key, as the decoder's header gives it: the PC's key, or none.
Keys altKeys(std::uint8_t byte) {
    if (byte == 0x08 || byte == 0x7F) return {std::string{'\0', '\x0e'}};
    if (byte == 0x0D) return {std::string{'\0', '\x1c'}};
    if (byte == 0x09) return {std::string{'\0', '\xa5'}};
    return {};
}

struct Run {
    KeyDecoder decoder;
    Keys delivered;  // since the last look
    const platform::KeySink collect = [this](std::string key) {
        delivered.push_back(std::move(key));
    };
    std::size_t fed = 0;
    std::size_t keys = 0;
    // The ESC bytes fed in a row, with no other byte and no full pause between them, and
    // whether nothing was held before the first of them.
    int escRun = 0;
    bool escRunFromNothing = false;
};

void checkKey(const std::string& key) {
    if (key.empty()) return;  // a character the PC has no code for
    require(key.size() == 1 || key.size() == 2, "a key is one or two characters");
    if (key.size() == 2) {
        require(key[0] == '\0' && key[1] != '\0', "an extended key is NUL and a scan code");
    } else {
        auto code = static_cast<std::uint8_t>(key[0]);
        require(code != 0 && code != 0x7F, "NUL and DEL never come out as themselves");
    }
}

// The keys delivered since the last look, checked.
Keys takeKeys(Run& run) {
    Keys keys;
    keys.swap(run.delivered);
    for (const std::string& key : keys) checkKey(key);
    run.keys += keys.size();
    return keys;
}

void checkEsc(Run& run, bool wasHolding, const Keys& keys) {
    if (run.escRun == 0) run.escRunFromNothing = !wasHolding;
    ++run.escRun;
    require(run.decoder.holding(), "an ESC is held until it is known");
    if (!run.escRunFromNothing) return;
    // ESC ESC waits for a key's sequence; from the third ESC on, each makes one Esc.
    require(keys == (run.escRun > 2 ? Keys{EscKey} : Keys{}), "ESC bytes in a burst are Escs");
}

void checkControl(const Run& run, std::uint8_t byte, bool wasHolding, const Keys& keys) {
    require(!run.decoder.holding(), "a control byte is never held");
    if (run.escRun > 0) {
        const Keys alt = altKeys(byte);
        Keys afterEsc = {EscKey};
        afterEsc.insert(afterEsc.end(), alt.begin(), alt.end());
        if (run.escRunFromNothing) {
            require(keys == (run.escRun == 1 ? alt : afterEsc),
                    "Alt and a control key as the PC has it");
        } else {
            require(keys.empty() || keys == alt || keys == afterEsc,
                    "Alt and a control key as the PC has it");
        }
        return;
    }
    if (byte == Bell && wasHolding && keys.empty()) return;  // the end of a string
    require(!keys.empty() && keys.back() == plainKey(byte), "a control byte is a key of its own");
}

void feedByte(Run& run, std::uint8_t byte) {
    const bool wasHolding = run.decoder.holding();
    run.decoder.feed(byte, run.collect);
    ++run.fed;
    const Keys keys = takeKeys(run);
    int escs = 0;
    for (const std::string& key : keys) escs += key == EscKey ? 1 : 0;
    require(escs == 0 || (escs == 1 && run.escRun >= 2),
            "Esc comes from a byte only after ESC ESC, one at a time");
    if (!wasHolding && byte != Esc && !isUtf8Lead(byte)) {
        require(keys == Keys{plainKey(byte)} && !run.decoder.holding(),
                "a byte that begins no sequence is its own key at once");
    }
    if (byte == Esc) {
        checkEsc(run, wasHolding, keys);
        return;
    }
    if (isControl(byte)) checkControl(run, byte, wasHolding, keys);
    run.escRun = 0;
}

void feedReply(Run& run, const std::string& reply) {
    const bool wasHolding = run.decoder.holding();
    const std::size_t keysBefore = run.keys;
    for (char byte : reply) feedByte(run, static_cast<std::uint8_t>(byte));
    if (wasHolding) return;  // it went on from what was held: anything may come of it
    require(run.keys == keysBefore && !run.decoder.holding(),
            "a complete terminal reply is dropped whole");
}

void pause(Run& run, int elapsedMs) {
    const bool wasHolding = run.decoder.holding();
    run.decoder.timeout(elapsedMs, run.collect);
    const Keys keys = takeKeys(run);
    if (elapsedMs < KeyDecoder::EscapeTimeoutMs) {
        require(keys.empty() && run.decoder.holding() == wasHolding,
                "a short pause changes nothing");
        return;
    }
    require(!run.decoder.holding(), "a full pause lets every held byte out");
    if (run.escRun > 0 && run.escRunFromNothing) {
        require(keys == (run.escRun == 1 ? Keys{EscKey} : Keys{EscKey, EscKey}),
                "a lone ESC is Esc after a full pause, ESC ESC two Escs");
    }
    run.escRun = 0;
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
            } else if (next == ReplyMark) {
                const std::size_t k = i + 1 < size ? data[++i] : 0;
                feedReply(run, replies()[k % replies().size()]);
            } else {
                pause(run, next);
            }
        }
    }
    pause(run, KeyDecoder::EscapeTimeoutMs);
    require(run.keys <= run.fed, "no key comes out of nothing");
    return 0;
}
