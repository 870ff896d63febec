/*
 * Copies a terminal's terminfo entry into a TerminalCaps and builds control bytes from it.
 * loadTerminalCaps works in a fixed order: the strings and flags first, then the colour depth that
 * depends on them, then the ready-made colour controls, and last the release of the entry. The
 * other public functions work from the filled TerminalCaps alone. An empty string means throughout
 * that the terminal lacks the control.
 */
#include "platform/display/terminal_caps.h"

#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace platform {

namespace {

// An absent capability and one of the wrong type both come back empty, so callers need a single
// test. The text is copied, because the library's own goes away with the entry.
std::string stringCap(const char* name) {
    char* text = tigetstr(name);
    // The library's mark for "not a string capability" is the address -1.
    if (text == nullptr || text == reinterpret_cast<char*>(-1)) return {};  // NOLINT
    // Padding is dropped before any formatting: a formatted cursor address may hold the
    // characters of a padding mark.
    return withoutPadding(text);
}

bool flagCap(const char* name) {
    // The library answers -1 for a name that is not a flag, so testing for nonzero would take that
    // as set.
    return tigetflag(name) > 0;
}

int numberCap(const char* name) {
    return tigetnum(name);  // -1 absent, -2 not a number
}

// Must run once the foreground and background controls are final and while the entry is still
// loaded, as it asks the library for the number of colours. The negative answers end as None, 8 to
// 15 colours as Eight, and 256 as Sixteen.
ColorDepth depthOf(const TerminalCaps& caps) {
    if (caps.foreground.empty() || caps.background.empty()) return ColorDepth::None;
    const int colors = numberCap("colors");
    if (colors >= 16) return ColorDepth::Sixteen;
    if (colors >= 8) return ColorDepth::Eight;
    return ColorDepth::None;
}

// The ANSI forms of the controls most used, written without the terminfo interpreter.
constexpr std::string_view AnsiCursorAddress = "\x1b[%i%p1%d;%p2%dH";
constexpr std::string_view AnsiColumnAddress = "\x1b[%i%p1%dG";
constexpr std::string_view AnsiCursorRight = "\x1b[%p1%dC";
constexpr std::string_view AnsiScrollRegion = "\x1b[%i%p1%d;%p2%dr";

// Digits come out lowest first and are then added in reverse. The do loop gives zero its one
// digit, a negative number is written as 0, and twelve places are enough for the ten digits of a
// 32-bit value.
void appendNumber(std::string& text, int number) {
    char digits[12];
    int length = 0;
    unsigned value = number < 0 ? 0u : static_cast<unsigned>(number);
    do {
        digits[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (length > 0) text.push_back(digits[--length]);
}

std::string ansi(std::initializer_list<int> numbers, char final) {
    std::string text = "\x1b[";
    bool first = true;
    for (int number : numbers) {
        if (!first) text.push_back(';');
        appendNumber(text, number);
        first = false;
    }
    text.push_back(final);
    return text;
}

// The short paths do what the interpreter would: %i adds one to a position, so column 9 is sent as
// 10, while a count to the right has no %i and goes out unchanged. A control that differs in any
// byte goes through tiparm, whose result is copied because the library owns it.
std::string formatted(const std::string& control, int first) {
    if (control.empty()) return {};
    if (control == AnsiColumnAddress) return ansi({first + 1}, 'G');
    if (control == AnsiCursorRight) return ansi({first}, 'C');
    const char* text = tiparm(control.c_str(), first);
    return text == nullptr ? std::string() : std::string(text);
}

std::string formatted(const std::string& control, int first, int second) {
    if (control.empty()) return {};
    if (control == AnsiCursorAddress) return ansi({first + 1, second + 1}, 'H');
    if (control == AnsiScrollRegion) return ansi({first + 1, second + 1}, 'r');
    const char* text = tiparm(control.c_str(), first, second);
    return text == nullptr ? std::string() : std::string(text);
}

// A control done `count` times: the counted form when there is one (and the single one is
// missing or count > 1), else the single control repeated.
std::string repeated(const std::string& counted, const std::string& single, int count) {
    if (!counted.empty() && (count > 1 || single.empty())) return formatted(counted, count);
    // With only the single form, a count of 3 sends it three times. With neither form the result
    // is empty.
    std::string text;
    for (int i = 0; i < count; ++i) text += single;
    return text;
}

// The terminal's colour as setf and setb number it: blue and red, cyan and brown swapped.
int inPcOrder(int terminalColor) {
    // Bits 0 and 2 change places and bits 1 and 3 stay: 1 becomes 4, 3 becomes 6, and bright 9
    // becomes 12. Applying it twice gives the number back.
    return (terminalColor & 8) | ((terminalColor & 1) << 2) | (terminalColor & 2) |
           ((terminalColor & 4) >> 2);
}

// EMFILE or ENFILE when no descriptor is left to open a file now; else 0. The terminfo
// library says only that it found no entry, not that it could not open one.
int descriptorShortage() {
    // Opening a file that is present on any normal system tests the descriptors alone. The answer
    // holds for this moment, so it is asked straight after the failed load.
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe >= 0) {
        ::close(probe);
        return 0;
    }
    return errno == EMFILE || errno == ENFILE ? errno : 0;
}

}  // namespace

// Insert mode counts only with both controls, since without the exit later characters would go on
// being inserted.
bool TerminalCaps::canInsertCharacter() const {
    return !insertOneCharacter(*this).empty() ||
           (!enterInsertMode.empty() && !exitInsertMode.empty());
}

bool loadTerminalCaps(const char* type, TerminalCaps& caps, int* readError) {
    if (readError != nullptr) *readError = 0;
    int status = 0;
    // Because a status pointer is passed, the library returns an error here instead of printing a
    // message and ending the program.
    if (setupterm(type, -1, &status) != 0) {
        if (readError != nullptr) *readError = descriptorShortage();
        return false;
    }
    // Clears what an earlier load left. A failed load returns before this, so the caller's caps
    // stay as they were.
    caps = TerminalCaps{};
    caps.cursorAddress = stringCap("cup");
    caps.columnAddress = stringCap("hpa");
    caps.cursorRight = stringCap("cuf");
    caps.scrollRegion = stringCap("csr");
    caps.scrollForward = stringCap("ind");
    caps.scrollForwardBy = stringCap("indn");
    caps.insertLine = stringCap("il1");
    caps.insertLines = stringCap("il");
    caps.deleteLine = stringCap("dl1");
    caps.deleteLines = stringCap("dl");
    caps.insertCharacter = stringCap("ich1");
    caps.insertCharacters = stringCap("ich");
    caps.enterInsertMode = stringCap("smir");
    caps.exitInsertMode = stringCap("rmir");
    caps.eraseToLineEnd = stringCap("el");
    caps.clearScreen = stringCap("clear");
    caps.attributesOff = stringCap("sgr0");
    caps.originalPair = stringCap("op");
    caps.bold = stringCap("bold");
    caps.blink = stringCap("blink");
    caps.reverse = stringCap("rev");
    caps.foreground = stringCap("setaf");
    caps.background = stringCap("setab");
    // The two controls are replaced as a pair, so that both use the same colour numbering.
    // pcColorOrder becomes true even when setf and setb are missing too; the depth is then None.
    if (caps.foreground.empty() || caps.background.empty()) {
        caps.foreground = stringCap("setf");
        caps.background = stringCap("setb");
        caps.pcColorOrder = true;
    }
    caps.cursorInvisible = stringCap("civis");
    caps.cursorNormal = stringCap("cnorm");
    caps.enterFullScreen = stringCap("smcup");
    caps.exitFullScreen = stringCap("rmcup");
    caps.keypadLocal = stringCap("rmkx");
    caps.ringBell = stringCap("bel");
    caps.autowrapOff = stringCap("rmam");
    caps.autowrapOn = stringCap("smam");
    caps.graphicsPairs = stringCap("acsc");
    caps.enterGraphics = stringCap("smacs");
    caps.exitGraphics = stringCap("rmacs");
    caps.enableGraphics = stringCap("enacs");
    caps.autoMargins = flagCap("am");
    caps.wrapGlitch = flagCap("xenl");
    caps.eraseInColor = flagCap("bce");
    caps.moveInAttributes = flagCap("msgr");
    caps.genericOrHardCopy = flagCap("gn") || flagCap("hc");
    caps.depth = depthOf(caps);
    for (int color = 0; color < 16; ++color) {
        // The arrays are indexed by the terminal's colour number in either case. With setf, entry
        // 1 (red) holds the control for 4, so callers never need to know which order the terminal
        // uses.
        const int number = caps.pcColorOrder ? inPcOrder(color) : color;
        caps.foregrounds[static_cast<std::size_t>(color)] = formatted(caps.foreground, number);
        caps.backgrounds[static_cast<std::size_t>(color)] = formatted(caps.background, number);
    }
    // Comes last because the lookups above read the current entry. Nothing in caps points into it.
    del_curterm(cur_term);
    return true;
}

std::string moveTo(const TerminalCaps& caps, int row, int column) {
    return formatted(caps.cursorAddress, row, column);
}

std::string moveToColumn(const TerminalCaps& caps, int column) {
    return formatted(caps.columnAddress, column);
}

std::string moveRight(const TerminalCaps& caps, int count) {
    return formatted(caps.cursorRight, count);
}

// Rows count from 0 and both ends belong to the region: in the ANSI form, 0 and 24 are sent as 1
// and 25.
std::string setScrollRegion(const TerminalCaps& caps, int top, int bottom) {
    return formatted(caps.scrollRegion, top, bottom);
}

std::string scrollUp(const TerminalCaps& caps, int count) {
    return repeated(caps.scrollForwardBy, caps.scrollForward, count);
}

std::string insertLines(const TerminalCaps& caps, int count) {
    return repeated(caps.insertLines, caps.insertLine, count);
}

std::string deleteLines(const TerminalCaps& caps, int count) {
    return repeated(caps.deleteLines, caps.deleteLine, count);
}

std::string insertOneCharacter(const TerminalCaps& caps) {
    if (!caps.insertCharacter.empty()) return caps.insertCharacter;
    return formatted(caps.insertCharacters, 1);
}

std::string plainPen(const TerminalCaps& caps) {
    // The depth is tested as well because pcColorOrder is also set for a terminal without colours.
    if (caps.pcColorOrder && caps.depth != ColorDepth::None)
        return caps.attributesOff + caps.originalPair;
    return caps.attributesOff;
}

// The mask keeps the index inside the array, but it turns -1, a Look's mark for the terminal's own
// colour, into 15. Callers must handle -1 before this. The reference lasts only as long as caps is
// neither destroyed nor reloaded.
const std::string& setForeground(const TerminalCaps& caps, int terminalColor) {
    return caps.foregrounds[static_cast<std::size_t>(terminalColor & 15)];
}

const std::string& setBackground(const TerminalCaps& caps, int terminalColor) {
    return caps.backgrounds[static_cast<std::size_t>(terminalColor & 15)];
}

std::string withoutPadding(std::string_view control) {
    std::string text;
    text.reserve(control.size());
    for (std::size_t i = 0; i < control.size(); ++i) {
        // A mark is dropped only when it is complete: "a$<5>b" gives "ab", while a lone dollar
        // sign or a mark with no closing bracket is kept as text.
        if (control[i] == '$' && i + 1 < control.size() && control[i + 1] == '<') {
            std::size_t end = control.find('>', i);
            if (end != std::string_view::npos) {
                // Stops on the closing bracket; the loop's own increment then steps past it.
                i = end;
                continue;
            }
        }
        text.push_back(control[i]);
    }
    return text;
}

}  // namespace platform
