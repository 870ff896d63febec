// Turns the bytes a terminal sends for its keys into the PC's key texts: one code page
// 437 character for an ordinary key, or code 0 and the PC scan code for an extended key.
//
// Principle of operation: bytes are fed one at a time. A byte that may begin a longer
// sequence (ESC, a UTF-8 lead byte) is held together with what follows until the held
// bytes form a key, can no longer form one, or the caller reports that no byte came
// for EscapeTimeoutMs. Each key is handed to the caller's sink as soon as it is known;
// the decoder keeps no keys, only the bytes it holds. It has no clock and no descriptor
// of its own: the caller says how long it has waited, and asks whether it should wait
// at all.
//
// What comes out:
// - CR gives Enter (13), LF gives Ctrl-Enter (10), DEL and BS both give Backspace (8),
//   NUL (Ctrl-@) gives the PC's extended key 3; every other single byte is itself.
// - ESC alone, when nothing follows within EscapeTimeoutMs, gives Esc (27). So does an
//   ESC followed by a control byte, another ESC or a byte above 127; that byte is then
//   decoded afresh (ESC ESC is Esc twice).
// - ESC and a printable character is Alt and that key, as terminals send it: a letter of
//   either case gives Alt and the letter (code 0, the letter's scan code), a digit Alt-1
//   to Alt-0 (120-129), "-" and "=" Alt-minus and Alt-equals (130, 131). ESC O waits a
//   moment longer, since it also begins the keys below; on its own it is Alt-O.
// - The function, cursor and editing keys, Shift-Tab and the keypad's 5 come from their
//   xterm, VT and Linux-console sequences (the table in key_decoder.cpp). With an xterm
//   modifier parameter (ESC [ 1 ; 5 A, ESC [ 1 5 ; 2 ~) they give the PC's Shift, Ctrl
//   or Alt form of the key where the PC has one, else the plain key.
// - A complete escape sequence is always one key: one that the PC keyboard lacks (ESC [
//   and any parameters and final byte, ESC O and any character, ESC and any other
//   printable character) is dropped whole, never delivered as Esc and loose bytes that
//   would act as keys of their own. A sequence cut short, by a pause or by a byte that
//   cannot go on with it, is dropped too; that byte is decoded afresh.
// - A UTF-8 character whose glyph is in code page 437 (codes 128-255) gives that code
//   (e with acute accent gives 130); any other character, and malformed UTF-8, comes
//   out as its bytes, one key each.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class KeyDecoder {
public:
    // The pause after which held bytes stand for themselves (ESC alone is Esc).
    static constexpr int EscapeTimeoutMs = 50;

    // Where the decoded keys go, in order.
    using KeySink = std::function<void(std::string key)>;

    // Takes the next byte from the terminal; the keys it completes go to `deliver`.
    void feed(std::uint8_t byte, const KeySink& deliver);

    // Reports that elapsedMs have passed since the last byte was fed. From
    // EscapeTimeoutMs on, nothing is held any more: a lone ESC is Esc, ESC O is Alt-O,
    // any other escape sequence cut short is dropped, UTF-8 cut short is its bytes.
    void timeout(int elapsedMs, const KeySink& deliver);

    // True while bytes are held: the caller should call timeout() once
    // EscapeTimeoutMs have passed since the last byte, and not sleep longer than that.
    bool holding() const { return !held_.empty(); }

private:
    void resolve(const KeySink& deliver);
    void deliverFirstHeldByte(const KeySink& deliver);
    void dropHeldBeforeLastByte(const KeySink& deliver);

    std::string held_;
};

}  // namespace platform
