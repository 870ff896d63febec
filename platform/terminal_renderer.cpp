#include "platform/terminal_renderer.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace platform {

namespace {

// How the terminal can show the PC's colours.
enum class ColorDepth {
    None,     // attributes only: bold for bright, reverse for a coloured background
    Eight,    // bright foregrounds as bold dark ones, bright borders as dark ones
    Sixteen,  // all sixteen
};

// PC colour order: black, blue, green, cyan, red, magenta, brown, light grey; +8 bright.
constexpr short DarkColorOfPc[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short terminalColor(int pcColor) {
    return static_cast<short>(DarkColorOfPc[pcColor & 7] + (pcColor >= 8 ? 8 : 0));
}

// Sixteen colours: a pair for each foreground on each cell background, and one for each
// bright border colour.
constexpr int BrightBorderPairs = 1 + 16 * 8;
constexpr int SixteenColorPairCount = BrightBorderPairs + 8;

short sixteenColorPair(int foreground, int background) {
    return static_cast<short>(1 + foreground + 16 * background);
}

// Eight colours: 64 pairs, where terminals often have exactly 64 and pair 0 is fixed;
// pair 0 is made light grey on black, which frees one for the other 63.
short eightColorPair(int foreground, int background) {
    int index = (foreground & 7) + 8 * (background & 7);
    if (index == 7) return 0;
    return static_cast<short>(index < 7 ? index + 1 : index);
}

struct Look {
    attr_t attributes = A_NORMAL;
    short pair = 0;
};

Look cellLook(ColorDepth depth, const TerminalCell& cell) {
    Look look;
    if (cell.blink) look.attributes |= A_BLINK;
    switch (depth) {
        case ColorDepth::Sixteen:
            look.pair = sixteenColorPair(cell.foreground, cell.background);
            break;
        case ColorDepth::Eight:
            if (cell.foreground >= 8) look.attributes |= A_BOLD;
            look.pair = eightColorPair(cell.foreground, cell.background);
            break;
        case ColorDepth::None:
            if (cell.foreground >= 8) look.attributes |= A_BOLD;
            if (cell.background != 0) look.attributes |= A_REVERSE;
            break;
    }
    return look;
}

Look borderLook(ColorDepth depth, int border) {
    switch (depth) {
        case ColorDepth::Sixteen:
            if (border >= 8) return {A_NORMAL, static_cast<short>(BrightBorderPairs + border - 8)};
            return {A_NORMAL, sixteenColorPair(0, border)};
        case ColorDepth::Eight: return {A_NORMAL, eightColorPair(0, border)};
        case ColorDepth::None: return {border != 0 ? A_REVERSE : A_NORMAL, 0};
    }
    return {};
}

ColorDepth setUpColors() {
    if (!has_colors() || start_color() == ERR) return ColorDepth::None;
    if (COLORS >= 16 && COLOR_PAIRS >= SixteenColorPairCount) {
        for (int background = 0; background < 8; ++background) {
            for (int foreground = 0; foreground < 16; ++foreground) {
                init_pair(sixteenColorPair(foreground, background), terminalColor(foreground),
                          terminalColor(background));
            }
        }
        for (int border = 8; border < 16; ++border) {
            init_pair(static_cast<short>(BrightBorderPairs + border - 8), terminalColor(border),
                      terminalColor(border));
        }
        return ColorDepth::Sixteen;
    }
    if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        for (int background = 0; background < 8; ++background) {
            for (int foreground = 0; foreground < 8; ++foreground) {
                short pair = eightColorPair(foreground, background);
                if (pair != 0)
                    init_pair(pair, DarkColorOfPc[foreground], DarkColorOfPc[background]);
            }
        }
        return ColorDepth::Eight;
    }
    return ColorDepth::None;
}

cchar_t glyphOf(wchar_t character, const Look& look) {
    cchar_t glyph{};
    wchar_t text[2] = {character, L'\0'};
    setcchar(&glyph, text, look.attributes, look.pair, nullptr);
    return glyph;
}

// Code page 437 needs a UTF-8 terminal. When the user's locale is not UTF-8 (often
// just unset), UTF-8 is still the best guess for what the terminal shows.
void chooseUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Raw bytes for the key decoder: no line editing, echo or signals from keys, CR kept as
// CR, no flow control, eight bits.
void setKeyModes() {
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK |
                                            PARMRK | BRKINT);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

// A terminal the console cannot draw on ends the program at once, with the value of TERM
// and one that works, rather than leaving a blank or garbled screen behind.
void requireDrivableTerminal() {
    constexpr std::string_view Advice =
        "; set TERM to the terminal's type, e.g. TERM=xterm-256color (TERM=linux on the Linux "
        "console)";
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        throw std::runtime_error("TERM is not set" + std::string(Advice));
    }
    const std::string named = std::string("TERM=") + type;
    int status = 0;
    if (setupterm(type, STDOUT_FILENO, &status) != OK) {
        throw std::runtime_error(named + " names no terminal known here (no terminfo entry)" +
                                 std::string(Advice));
    }
    // A generic or hard-copy type (dumb, unknown) cannot place the cursor.
    const char* cursorAddress = tigetstr("cup");
    bool placesCursor = cursorAddress != nullptr &&
                        cursorAddress != reinterpret_cast<char*>(-1) &&  // NOLINT
                        tigetflag("gn") <= 0 && tigetflag("hc") <= 0;
    del_curterm(cur_term);
    if (!placesCursor) {
        throw std::runtime_error(named + " cannot place the cursor, so the screen cannot be drawn" +
                                 std::string(Advice));
    }
}

// The notice shown in place of the screen while the terminal is too small: broken into
// lines at blanks, so that no word is split (only a word longer than a line is), nor a
// size or the command that sets one.
std::vector<std::string> noticeLines(int width, int height) {
    constexpr char Bound = '\x01';  // a blank no line breaks at
    const auto size = [](int across, int down) {
        return std::to_string(across) + Bound + 'x' + Bound + std::to_string(down);
    };
    const std::string text =
        "KORVEX needs a terminal of at least " + size(FrameColumns, FrameRows) +
        " characters; this one is " + size(width, height) +
        ". Make the window at least that large, e.g. with resize" + Bound + "-s" + Bound +
        std::to_string(FrameRows) + Bound + std::to_string(FrameColumns) +
        " or the terminal's own setting. Ctrl-C quits.";
    const auto lineWidth = static_cast<std::size_t>(width > 0 ? width : 1);
    std::vector<std::string> broken;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.size() + 1 + word.size() > lineWidth) {
            broken.push_back(line);
            line.clear();
        }
        for (; word.size() > lineWidth; word.erase(0, lineWidth)) {
            broken.push_back(word.substr(0, lineWidth));
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!line.empty()) broken.push_back(line);
    for (std::string& each : broken) std::replace(each.begin(), each.end(), Bound, ' ');
    return broken;
}

std::string capability(const char* name) {
    char* text = tigetstr(name);
    // The library's mark for "not a string capability" is the address -1.
    if (text == nullptr || text == reinterpret_cast<char*>(-1)) return {};  // NOLINT
    return text;
}

}  // namespace

struct TerminalRenderer::State {
    SCREEN* terminal = nullptr;
    termios original{};
    std::string restore;
    ColorDepth depth = ColorDepth::None;
    TerminalFrame last;
    bool lastValid = false;  // false: the next frame repaints every cell
    int lastBorder = -1;
    int cursorShown = -1;  // as last sent to curs_set
    std::uint64_t bells = 0;
    int noticeRows = 0;  // the size the notice was drawn for; 0 when none is shown
    int noticeColumns = 0;
    bool noticeShown = false;  // from the notice's drawing to the next frame's
};

TerminalRenderer::TerminalRenderer() : state_(std::make_unique<State>()) {
    State& s = *state_;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        throw std::runtime_error("standard input and output must be a terminal");
    }
    requireDrivableTerminal();
    chooseUtf8Locale();
    tcgetattr(STDIN_FILENO, &s.original);
    s.terminal = newterm(nullptr, stdout, stdin);
    if (s.terminal == nullptr) {
        const char* type = std::getenv("TERM");
        throw std::runtime_error(std::string("cannot drive this terminal (TERM=") +
                                 (type ? type : "") + ")");
    }
    set_term(s.terminal);
    raw();
    noecho();
    nonl();
    // Keys are read straight from standard input; without this the library would hold
    // back output whenever a key is waiting.
    typeahead(-1);
    setKeyModes();
    def_prog_mode();
    s.depth = setUpColors();
    s.restore = capability("sgr0") + capability("cnorm") + capability("rmcup");
}

TerminalRenderer::~TerminalRenderer() {
    stop();
}

namespace {

void paintBorder(ColorDepth depth, int border) {
    cchar_t blank = glyphOf(L' ', borderLook(depth, border));
    for (int row = 0; row < LINES; ++row) {
        int from = row < FrameRows ? FrameColumns : 0;
        if (from < COLS) mvwhline_set(stdscr, row, from, &blank, COLS - from);
    }
}

void drawCell(ColorDepth depth, int index, const TerminalCell& cell) {
    auto character = static_cast<wchar_t>(cp437ToUnicode(cell.character));
    cchar_t glyph = glyphOf(character, cellLook(depth, cell));
    mvwadd_wchnstr(stdscr, index / FrameColumns, index % FrameColumns, &glyph, 1);
}

void showCursor(int& shown, bool visible) {
    int wanted = visible ? 1 : 0;
    if (wanted != shown) {
        curs_set(wanted);
        shown = wanted;
    }
}

}  // namespace

void TerminalRenderer::draw(const TerminalFrame& frame) {
    State& s = *state_;
    if (s.terminal == nullptr) return;
    if (frame.bellCount < s.bells) s.bells = frame.bellCount;  // the count started again
    bool ring = frame.bellCount > s.bells;
    s.bells = frame.bellCount;

    if (LINES < FrameRows || COLS < FrameColumns) {
        if (s.noticeRows != LINES || s.noticeColumns != COLS) {
            wattrset(stdscr, A_NORMAL);
            werase(stdscr);
            std::vector<std::string> notice = noticeLines(COLS, LINES);
            for (int row = 0; row < LINES && row < static_cast<int>(notice.size()); ++row) {
                mvwaddnstr(stdscr, row, 0, notice[static_cast<std::size_t>(row)].c_str(), COLS);
            }
            showCursor(s.cursorShown, false);
            wrefresh(stdscr);
            s.noticeRows = LINES;
            s.noticeColumns = COLS;
            s.noticeShown = true;
        }
        s.lastValid = false;
        if (ring) beep();
        return;
    }
    if (s.noticeShown) {
        werase(stdscr);
        s.noticeRows = s.noticeColumns = 0;
        s.noticeShown = false;
    }
    for (int i = 0; i < FrameRows * FrameColumns; ++i) {
        if (!s.lastValid || frame.cells[i] != s.last.cells[i]) drawCell(s.depth, i, frame.cells[i]);
    }
    if (!s.lastValid || frame.border != s.lastBorder) paintBorder(s.depth, frame.border);
    wmove(stdscr, frame.cursorRow - 1, frame.cursorColumn - 1);
    showCursor(s.cursorShown, frame.cursorVisible);
    wrefresh(stdscr);
    s.last = frame;
    s.lastValid = true;
    s.lastBorder = frame.border;
    if (ring) beep();
}

void TerminalRenderer::resize() {
    State& s = *state_;
    if (s.terminal == nullptr) return;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
    }
    // Whatever the terminal kept of the old picture is not trusted.
    clearok(curscr, TRUE);
    s.lastValid = false;
    s.noticeRows = s.noticeColumns = 0;
}

void TerminalRenderer::stop() {
    State& s = *state_;
    if (s.terminal == nullptr) return;
    wattrset(stdscr, A_NORMAL);
    curs_set(1);
    endwin();
    delscreen(s.terminal);
    s.terminal = nullptr;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &s.original);
    std::fflush(stdout);
}

bool TerminalRenderer::showingNotice() const {
    return state_->noticeShown;
}

const std::string& TerminalRenderer::restoreSequence() const {
    return state_->restore;
}

const termios& TerminalRenderer::originalModes() const {
    return state_->original;
}

}  // namespace platform
