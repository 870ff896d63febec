// Turns the bytes a terminal sends for its keys into the PC's key texts: one code page
// 437 character for an ordinary key, or code 0 and the PC scan code for an extended key.
//
// Principle of operation: bytes are fed one at a time into a small state machine. A byte
// that may begin a longer sequence (ESC, a UTF-8 lead byte) starts one, and the sequence
// is followed byte by byte until it forms a key, can no longer form one, ends, or the
// caller reports that no byte came for EscapeTimeoutMs. Each key is handed to the
// caller's sink as soon as it is known; the decoder keeps no keys, and of a sequence only
// the few bytes a key can have, whatever its length. It has no clock and no descriptor of
// its own: the caller says how long it has waited, and asks whether it should wait at all.
//
// What comes out:
// - CR gives Enter (13), LF gives Ctrl-Enter (10), DEL and BS both give Backspace (8),
//   NUL (Ctrl-@) gives the PC's extended key 3; every other single byte is itself.
// - ESC alone, when nothing follows within EscapeTimeoutMs, gives Esc (27).
// - ESC and the next byte within that time are Alt and that key, as terminals send it,
//   never Esc: a letter of either case gives Alt and the letter (code 0, the letter's
//   scan code), a digit Alt-1 to Alt-0 (120-129), "-" and "=" Alt-minus and Alt-equals
//   (130, 131); Backspace (DEL or BS) Alt-Backspace (14), CR Alt-Enter (28), Tab Alt-Tab
//   (165). Alt with a key the PC keyboard lacks (other control bytes, punctuation, a
//   character above 127) is dropped whole. ESC O, ESC P and ESC X wait a moment longer,
//   since they also begin longer sequences; on their own they are Alt-O, Alt-P and Alt-X.
// - ESC ESC is two Escs, whether the pause or another key follows (ESC ESC k is Esc and
//   Alt-K): Esc pressed twice quickly is not Alt-Esc, which the console never uses. Only
//   ESC ESC [ and ESC ESC O go on as a key's sequence with Alt, as rxvt sends it.
// - The function, cursor and editing keys, Shift-Tab and the keypad's 5 come from their
//   xterm, VT and Linux-console sequences (the table in key_decoder.cpp). With an xterm
//   modifier parameter (ESC [ 1 ; 5 A, ESC [ 1 5 ; 2 ~) or after a further ESC, as rxvt
//   sends Alt with them (ESC ESC [ A), they give the PC's Shift, Ctrl or Alt form of the
//   key where the PC has one, else the plain key. The keypad in application mode (ESC O p
//   to ESC O y, ESC O M, ...) types what it types in numeric mode: the digits, "+ - * / ."
//   and Enter.
// - A complete escape sequence is one unit whatever its length, never Esc and loose bytes
//   that would act as keys of their own: a control sequence (ESC [) runs to its final
//   byte, a string (OSC ESC ], DCS ESC P, SOS ESC X, PM ESC ^, APC ESC _) to its ST (ESC
//   \) or BEL. What is no key of the PC's (terminal replies such as device attributes,
//   cursor and colour reports, focus in and out, bracketed-paste marks) is dropped whole.
//   A sequence cut short, by a pause or by a byte that cannot be in it, is dropped too;
//   that byte is decoded afresh (an ESC inside a string that is not ST begins anew).
// - A character above ASCII, in the keyboard's character set (platform/keyboard/keyboard_charset),
//   gives its code page 437 code (e with acute accent gives 130, from UTF-8 as from
//   ISO-8859-1). A character the PC has no code for (the euro sign, CJK, an emoji) is one
//   key all the same, RefusedKey, which the system refuses with a beep. Malformed UTF-8
//   comes out as its bytes, one key each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keyboard/keyboard_charset.h"
#include "platform/platform.h"

namespace platform {

// A key typed that the PC keyboard cannot type: a character without a code page 437 code.
inline constexpr std::string_view RefusedKey{};

class KeyDecoder {
public:
    // Characters above ASCII in UTF-8, or as `charset` says.
    KeyDecoder() = default;
    explicit KeyDecoder(const KeyboardCharset& charset) : charset_(charset) {}

    // The pause after which a held sequence ends (ESC alone is Esc).
    static constexpr int EscapeTimeoutMs = 50;

    // Takes the next byte from the terminal; the keys it completes go to `deliver`.
    void feed(std::uint8_t byte, const KeySink& deliver);

    // Reports that elapsedMs have passed since the last byte was fed. From
    // EscapeTimeoutMs on, nothing is held any more: a lone ESC is Esc, ESC ESC two Escs,
    // ESC O, ESC P and ESC X Alt and the letter, any other escape sequence cut short is
    // dropped, UTF-8 cut short is its bytes.
    void timeout(int elapsedMs, const KeySink& deliver);

    // True while a sequence is held: the caller should call timeout() once
    // EscapeTimeoutMs have passed since the last byte, and not sleep longer than that.
    bool holding() const { return state_ != State::Ground; }

private:
    enum class State {
        Ground,           // nothing held
        Escape,           // ESC
        AltEscape,        // ESC ESC: two Escs, or Esc and what the second ESC begins
        ControlSequence,  // ESC [ and its parameter and intermediate bytes so far
        ConsoleKey,       // ESC [ [: one of the Linux console's F1-F5 follows
        ThreeByteKey,     // ESC O: an application-mode key follows
        StringOrAlt,      // ESC P or ESC X: a string, or on its own Alt and the letter
        String,           // inside an OSC, DCS, SOS, PM or APC string
        StringEscape,     // ESC inside a string: ST, or the start of something new
        Utf8,             // the first bytes of a UTF-8 character
    };

    void startWith(std::uint8_t byte, const KeySink& deliver);
    void afterEscape(std::uint8_t byte, const KeySink& deliver);
    void afterAltEscape(std::uint8_t byte, const KeySink& deliver);
    void inControlSequence(std::uint8_t byte, const KeySink& deliver);
    void lastByteOfKey(std::uint8_t byte, const KeySink& deliver);
    void inString(std::uint8_t byte, const KeySink& deliver);
    void afterStringEscape(std::uint8_t byte, const KeySink& deliver);
    void inUtf8(std::uint8_t byte, const KeySink& deliver);
    void cutShort(std::uint8_t byte, const KeySink& deliver);
    void deliverHeldBytes(const KeySink& deliver);
    void finish();

    KeyboardCharset charset_;
    State state_ = State::Ground;
    bool alt_ = false;       // Alt is held: ESC before a sequence or a UTF-8 character
    bool overlong_ = false;  // more parameters than any key has
    // A control sequence's parameters, a UTF-8 character's bytes, ESC P's or ESC X's letter.
    std::string held_;
};

}  // namespace platform
