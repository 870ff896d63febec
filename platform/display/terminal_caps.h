// What a terminal can do, read once from its terminfo entry, and the bytes of its controls.
// Plain data and pure functions: nothing here writes to the terminal, so a test can run the
// frame painter (platform/display/frame_painter) for any terminal type.
//
// Each fact the renderer and the painter act on is decided here, once: whether writing the
// last cell scrolls, whether autowrap is switched off, how the pen returns to the
// terminal's own, whether the cursor may move with attributes on, and whether a character
// can be inserted.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace platform {

// How the terminal can show the PC's colours.
enum class ColorDepth {
    None,     // attributes only: bold for bright, reverse for a coloured background
    Eight,    // bright foregrounds as bold dark ones, bright borders as dark ones
    Sixteen,  // all sixteen
};

// How code page 437's glyphs are sent to the terminal (see platform/display/glyph_set.h).
enum class CharacterSet {
    Utf8,                 // as Unicode, in a UTF-8 locale
    AlternateCharacters,  // ASCII, the line drawing through the alternate character set
    Ascii,                // ASCII alone
};

// A terminal's controls as terminfo gives them; empty when the terminal lacks one. The
// functions below format the ones that take parameters.
struct TerminalCaps {
    std::string cursorAddress;     // cup: row, column (from 0)
    std::string columnAddress;     // hpa: column
    std::string cursorRight;       // cuf: count
    std::string scrollRegion;      // csr: top, bottom
    std::string scrollForward;     // ind: the region up one row, at its bottom row
    std::string scrollForwardBy;   // indn: count
    std::string insertLine;        // il1
    std::string insertLines;       // il: count
    std::string deleteLine;        // dl1
    std::string deleteLines;       // dl: count
    std::string insertCharacter;   // ich1
    std::string insertCharacters;  // ich: count
    std::string enterInsertMode;   // smir
    std::string exitInsertMode;    // rmir
    std::string eraseToLineEnd;    // el
    std::string clearScreen;       // clear: all blank, cursor home
    std::string attributesOff;     // sgr0
    std::string originalPair;      // op: the terminal's own colours again
    std::string bold;
    std::string blink;
    std::string reverse;
    std::string foreground;          // setaf (terminal colour order) or setf (PC order)
    std::string background;          // setab or setb
    bool pcColorOrder = false;       // the colours are setf/setb's, numbered in PC order
    std::string cursorInvisible;     // civis
    std::string cursorNormal;        // cnorm
    std::string enterFullScreen;     // smcup: the alternate screen
    std::string exitFullScreen;      // rmcup
    std::string keypadLocal;         // rmkx: the keypad and cursor keys in their normal mode
    std::string ringBell;            // bel
    std::string autowrapOff;         // rmam
    std::string autowrapOn;          // smam
    std::string graphicsPairs;       // acsc: each VT100 graphics name, then the byte drawing it
    std::string enterGraphics;       // smacs: the alternate character set
    std::string exitGraphics;        // rmacs
    std::string enableGraphics;      // enacs: once, before the first smacs
    bool autoMargins = false;        // am: a character in the last column moves the cursor on
    bool wrapGlitch = false;         // xenl: ... only once another character comes
    bool eraseInColor = false;       // bce: erased cells take the current background
    bool moveInAttributes = false;   // msgr: the cursor may move while attributes are on
    bool genericOrHardCopy = false;  // gn or hc: no screen to draw on
    ColorDepth depth = ColorDepth::None;
    CharacterSet characters = CharacterSet::Utf8;  // chosen by the renderer, not the entry
    // The colours' controls, made once: the sixteen foregrounds and backgrounds.
    std::array<std::string, 16> foregrounds;
    std::array<std::string, 16> backgrounds;

    bool canScrollRegion() const { return !scrollRegion.empty() && !scrollForward.empty(); }
    bool canInsertAndDeleteLines() const {
        return (!insertLine.empty() || !insertLines.empty()) &&
               (!deleteLine.empty() || !deleteLines.empty());
    }
    // True when autowrap is switched off while the program owns the screen (rmam at the
    // start, smam at the end): the terminal wraps at once after the last column, and it
    // can switch that off.
    bool autowrapSwitchedOff() const { return autoMargins && !wrapGlitch && !autowrapOff.empty(); }
    // True when writing the last column of the scroll region's bottom row scrolls the
    // region: the terminal wraps at once and autowrap stays on. The painter then writes
    // the screen's bottom-right cell by inserting, and resets a scroll region to the whole
    // screen as soon as it has scrolled.
    bool lastCellScrolls() const { return autoMargins && !wrapGlitch && !autowrapSwitchedOff(); }
    // True when a character can be inserted before the one under the cursor (ich1, ich or
    // insert mode).
    bool canInsertCharacter() const;
    // True when sgr0 also switches the alternate character set off.
    bool resetEndsGraphics() const {
        return !exitGraphics.empty() && attributesOff.find(exitGraphics) != std::string::npos;
    }
};

// Reads the entry for terminal type `type` (TERM) into `caps`. Returns false when there is
// no entry or it cannot be read. `readError` is then EMFILE or ENFILE when too many files
// were open to read it, and 0 when there is no entry.
bool loadTerminalCaps(const char* type, TerminalCaps& caps, int* readError = nullptr);

// The formatted controls; empty when the terminal lacks them.
std::string moveTo(const TerminalCaps& caps, int row, int column);
std::string moveToColumn(const TerminalCaps& caps, int column);
std::string moveRight(const TerminalCaps& caps, int count);
std::string setScrollRegion(const TerminalCaps& caps, int top, int bottom);
std::string scrollUp(const TerminalCaps& caps, int count);  // at the region's bottom row
std::string insertLines(const TerminalCaps& caps, int count);
std::string deleteLines(const TerminalCaps& caps, int count);
std::string insertOneCharacter(const TerminalCaps& caps);  // empty: the terminal cannot
// The bytes that return to the terminal's own pen: attributes off, its own colours. With
// ECMA-48 colours (setaf, setab), sgr0 does both, since SGR 0 also ends the colours.
// Colours set by setf and setb may outlast sgr0, so op follows it there.
std::string plainPen(const TerminalCaps& caps);
const std::string& setForeground(const TerminalCaps& caps, int terminalColor);  // 0-15
const std::string& setBackground(const TerminalCaps& caps, int terminalColor);

// A control's text without its padding marks ($<5>). The marks are delays that a real
// terminal on a slow serial line needs after some controls (a VT100's entry has them).
// The console draws on a terminal emulator or the machine's console, through a
// pseudo-terminal or tty that takes bytes at any speed, so no padding is sent.
std::string withoutPadding(std::string_view control);

}  // namespace platform
