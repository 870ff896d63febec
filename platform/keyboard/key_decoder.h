// Turns the bytes a terminal sends for its keys into the PC's key texts: one code page 437
// character for an ordinary key, or code 0 and the PC scan code for an extended key.
//
// Principle of operation. Bytes go one at a time into a small state machine. ESC or a
// UTF-8 lead byte starts a sequence. The sequence is followed byte by byte until it forms
// a key, can no longer form one, ends, or the caller reports EscapeTimeoutMs without a
// byte. Each key goes to the caller's sink as soon as it is known. The decoder keeps no
// keys, and of a sequence keeps only the few bytes a key can have, however long it runs.
// It has no clock or descriptor: the caller says how long it has waited, and asks
// holding() whether to wait at all.
//
// What comes out:
// - Single bytes: CR is Enter (13), LF is Ctrl-Enter (10), DEL and BS are Backspace (8),
//   NUL (Ctrl-@) is the PC's extended key 3. Every other single byte is itself.
// - ESC with nothing after it within EscapeTimeoutMs is Esc (27).
// - ESC and a byte within that time are Alt and that key, never Esc. A letter of either
//   case gives Alt and the letter (code 0, the letter's scan code); a digit Alt-1 to
//   Alt-0 (120-129); "-" and "=" Alt-minus and Alt-equals (130, 131); DEL or BS
//   Alt-Backspace (14); CR Alt-Enter (28); Tab Alt-Tab (165). Alt with a key the PC lacks
//   (other control bytes, punctuation, a character above 127) is dropped whole. ESC O,
//   ESC P and ESC X also begin longer sequences, so they wait longer; alone they are
//   Alt-O, Alt-P and Alt-X.
// - ESC ESC is two Escs, whether a pause or another key follows (ESC ESC k is Esc and
//   Alt-K). Esc pressed twice quickly is not Alt-Esc, which the console never uses. Only
//   ESC ESC [ and ESC ESC O go on, as a key's sequence with Alt (as rxvt sends it).
// - Function, cursor and editing keys, Shift-Tab and the keypad's 5 come from their xterm,
//   VT and Linux-console sequences (the table in key_decoder.cpp). An xterm modifier
//   parameter (ESC [ 1 ; 5 A, ESC [ 1 5 ; 2 ~) or a leading ESC (rxvt's Alt: ESC ESC [ A)
//   gives the PC's Shift, Ctrl or Alt form of the key where the PC has one, else the plain
//   key. The keypad in application mode (ESC O p to ESC O y, ESC O M, ...) types what it
//   types in numeric mode: the digits, "+ - * / ." and Enter.
// - A complete escape sequence is one unit, whatever its length, never Esc plus loose
//   bytes that would act as keys. A control sequence (ESC [) runs to its final byte; a
//   string (OSC ESC ], DCS ESC P, SOS ESC X, PM ESC ^, APC ESC _) runs to its ST (ESC \)
//   or BEL. Sequences that are no PC key (terminal replies such as device attributes,
//   cursor and colour reports, focus in and out, bracketed-paste marks) are dropped whole.
//   A sequence cut short, by a pause or by a byte that cannot be in it, is dropped too,
//   and that byte is decoded afresh (an ESC in a string that does not make ST starts anew).
// - A character above ASCII, in the keyboard's character set
//   (platform/keyboard/keyboard_charset.h), gives its code page 437 code (e with acute
//   accent is 130, from UTF-8 as from ISO-8859-1). A character with no PC code (the euro
//   sign, CJK, an emoji) is still one key, RefusedKey, which the system refuses with a
//   beep. Malformed UTF-8 comes out as its bytes, one key each.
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
    // Reads characters above ASCII as UTF-8, or as `charset` says.
    KeyDecoder() = default;
    explicit KeyDecoder(const KeyboardCharset& charset) : charset_(charset) {}

    // The pause after which a held sequence ends (so ESC alone is Esc).
    static constexpr int EscapeTimeoutMs = 50;

    // Takes the next byte from the terminal; any keys it completes go to `deliver`.
    void feed(std::uint8_t byte, const KeySink& deliver);

    // Reports that elapsedMs have passed since the last byte. From EscapeTimeoutMs on,
    // nothing is held: a lone ESC is Esc, ESC ESC is two Escs, ESC O, ESC P and ESC X are
    // Alt and the letter, any other cut-short escape sequence is dropped, and cut-short
    // UTF-8 comes out as its bytes.
    void timeout(int elapsedMs, const KeySink& deliver);

    // True while a sequence is held. The caller should then call timeout() once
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
