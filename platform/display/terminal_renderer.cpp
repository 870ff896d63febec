#include "platform/display/terminal_renderer.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/display/frame_painter.h"
#include "platform/display/glyph_set.h"
#include "platform/display/terminal_caps.h"
#include "platform/files/write_all.h"

namespace platform {

namespace {

// Each bell rung since the last frame sounds, up to this many. A pasted line of refused
// keys rings for a moment, not for seconds.
constexpr std::uint64_t BellsPerFrame = 5;

constexpr std::string_view Advice =
    "; set TERM to the terminal's type, e.g. TERM=xterm-256color (TERM=linux on the Linux "
    "console)";

// A terminal the console cannot draw on ends the program at once, with the value of TERM
// and one that works, rather than leaving a blank or garbled screen behind.
TerminalCaps drivableTerminalCaps() {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        throw std::runtime_error("TERM is not set" + std::string(Advice));
    }
    const std::string named = std::string("TERM=") + type;
    TerminalCaps caps;
    int readError = 0;
    if (!loadTerminalCaps(type, caps, &readError)) {
        if (readError == EMFILE) {
            throw std::runtime_error(named +
                                     ": its terminfo entry cannot be read: too many files open in "
                                     "this process; raise the limit of open files (ulimit -n)");
        }
        if (readError == ENFILE) {
            throw std::runtime_error(named +
                                     ": its terminfo entry cannot be read: too many files open on "
                                     "this machine; close other programs");
        }
        throw std::runtime_error(named + " names no terminal known here (no terminfo entry)" +
                                 std::string(Advice));
    }
    // A generic or hard-copy type (dumb, unknown) cannot place the cursor.
    if (caps.cursorAddress.empty() || caps.genericOrHardCopy) {
        throw std::runtime_error(named + " cannot place the cursor, so the screen cannot be drawn" +
                                 std::string(Advice));
    }
    caps.characters = characterSetFor(localeIsUtf8(), caps);
    return caps;
}

// Raw bytes for the key decoder: no line editing, echo or signals from keys, CR kept as
// CR, no flow control, eight bits. Output goes as it is written: a line feed stays one.
void setTerminalModes(const termios& original) {
    termios modes = original;
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK |
                                            PARMRK | BRKINT);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR | OCRNL | ONOCR | ONLRET);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    // Interrupted when taken again in the background: stopped there by SIGTTOU, then
    // continued in the foreground.
    while (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0 && errno == EINTR) {
    }
}

// Writes everything, in as many writes as the terminal needs; gives up on an error (a
// terminal that has gone). An interrupting signal is not an error: a termination request
// points the output at /dev/null, where the rest goes at once.
void writeToTerminal(std::string_view bytes) {
    writeAll(STDOUT_FILENO, bytes);
}

// The notice shown instead of the screen while the terminal is too small. It is broken
// into lines at blanks, so no word, size or command is split (only a word longer than a
// line is).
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

}  // namespace

struct TerminalRenderer::State {
    explicit State(TerminalCaps caps) : painter(std::move(caps)) {}

    FramePainter painter;
    termios original{};
    std::string restore;
    std::string out;       // the bytes of the frame being made
    bool running = false;  // the terminal is ours
    bool written = false;  // anything has gone out
    int rows = FrameRows;
    int columns = FrameColumns;
    std::uint64_t bells = 0;
    int noticeRows = 0;  // the size the notice was drawn for; 0 when none is shown
    int noticeColumns = 0;
    bool noticeShown = false;                // from the notice's drawing to the next frame's
    bool suspended = false;                  // given back by suspend(), until resume()
    std::optional<TerminalFrame> lastFrame;  // drawn again whole after a stop

    const TerminalCaps& caps() const { return painter.caps(); }
};

namespace {

void takeSize(int& rows, int& columns) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        columns = size.ws_col;
    }
}

// The terminal as a shell expects it: plain attributes and character set, the whole screen
// as the scroll region, autowrap as it was, the cursor shown, the keypad in its normal
// mode (below), the screen cleared in the terminal's own colours with the cursor at its
// top-left, then the main screen back where there is one. A terminal without an alternate
// screen (or one that ignores the switch) is left blank, not showing the console's last
// frame under the shell; elsewhere the cleared alternate screen is simply hidden.
std::string restoreFor(const TerminalCaps& caps, int rows) {
    std::string text = plainPen(caps);
    if (caps.characters == CharacterSet::AlternateCharacters) text += caps.exitGraphics;
    text += setScrollRegion(caps, 0, rows - 1);
    if (caps.autowrapSwitchedOff()) text += caps.autowrapOn;
    text += caps.cursorNormal;
    text += caps.keypadLocal;
    text += caps.clearScreen.empty() ? moveTo(caps, 0, 0) : caps.clearScreen;
    text += caps.exitFullScreen;
    return text;
}

// The console puts the keypad in its normal mode, where the digits type digits, whatever
// mode an earlier program left. A terminal cannot be asked which mode its keypad is in, so
// it is given back in normal mode too: the mode a terminal starts in, and the one every
// program that switches it should leave at its end.
std::string takeOverFor(const TerminalCaps& caps) {
    std::string text = caps.enterFullScreen + caps.keypadLocal;
    if (caps.autowrapSwitchedOff()) text += caps.autowrapOff;
    return text;
}

}  // namespace

TerminalRenderer::TerminalRenderer() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        throw std::runtime_error("standard input and output must be a terminal");
    }
    state_ = std::make_unique<State>(drivableTerminalCaps());
    State& s = *state_;
    tcgetattr(STDIN_FILENO, &s.original);
    setTerminalModes(s.original);
    s.running = true;
    takeSize(s.rows, s.columns);
    s.painter.resize(s.rows, s.columns);
    // Where the last column would wrap at once, autowrap goes off while the screen is ours.
    const TerminalCaps& caps = s.caps();
    s.out = takeOverFor(caps);
    s.restore = restoreFor(caps, s.rows);
}

TerminalRenderer::~TerminalRenderer() {
    stop();
}

void TerminalRenderer::draw(const TerminalFrame& frame) {
    State& s = *state_;
    if (!s.running) return;
    s.lastFrame = frame;
    if (frame.bellCount < s.bells) s.bells = frame.bellCount;  // the count started again
    const std::uint64_t ring = std::min<std::uint64_t>(frame.bellCount - s.bells, BellsPerFrame);
    s.bells = frame.bellCount;
    const TerminalCaps& caps = s.caps();

    if (s.rows < FrameRows || s.columns < FrameColumns) {
        if (s.noticeRows != s.rows || s.noticeColumns != s.columns) {
            s.out += plainPen(caps) + setScrollRegion(caps, 0, s.rows - 1) + caps.clearScreen;
            if (caps.characters == CharacterSet::AlternateCharacters) s.out += caps.exitGraphics;
            std::vector<std::string> notice = noticeLines(s.columns, s.rows);
            for (int row = 0; row < s.rows && row < static_cast<int>(notice.size()); ++row) {
                std::string& line = notice[static_cast<std::size_t>(row)];
                // The last cell of the last row would scroll the notice away.
                if (row == s.rows - 1 && caps.lastCellScrolls() &&
                    static_cast<int>(line.size()) >= s.columns)
                    line.resize(static_cast<std::size_t>(s.columns - 1));
                s.out += moveTo(caps, row, 0) + line;
            }
            s.out += caps.cursorInvisible;
            s.noticeRows = s.rows;
            s.noticeColumns = s.columns;
            s.noticeShown = true;
            s.painter.forget();
        }
    } else {
        s.noticeRows = s.noticeColumns = 0;
        s.noticeShown = false;
        s.painter.paint(frame, s.out);
    }
    for (std::uint64_t bell = 0; bell < ring; ++bell) s.out += caps.ringBell;
    if (s.out.empty()) return;
    writeToTerminal(s.out);
    s.out.clear();
    s.written = true;
}

void TerminalRenderer::resize() {
    State& s = *state_;
    if (!s.running) return;
    takeSize(s.rows, s.columns);
    // Whatever the terminal kept of the old picture is not trusted.
    s.painter.resize(s.rows, s.columns);
    s.noticeRows = s.noticeColumns = 0;
    s.restore = restoreFor(s.caps(), s.rows);
}

void TerminalRenderer::stop() {
    State& s = *state_;
    if (!s.running) return;
    s.running = false;
    // A terminal never drawn on is left as it was.
    if (s.written) writeToTerminal(s.restore);
    s.out.clear();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &s.original);
}

void TerminalRenderer::suspend() {
    State& s = *state_;
    if (!s.running) return;
    stop();
    s.suspended = true;
}

void TerminalRenderer::resume() {
    State& s = *state_;
    if (!s.suspended) return;
    s.suspended = false;
    s.running = true;
    s.out = s.caps().enterFullScreen;
    redraw();
}

void TerminalRenderer::redraw() {
    State& s = *state_;
    if (!s.running) return;
    setTerminalModes(s.original);
    s.out += s.caps().keypadLocal;  // a program run meanwhile may have switched it
    if (s.caps().autowrapSwitchedOff()) s.out += s.caps().autowrapOff;
    resize();
    if (!s.lastFrame) return;  // the first frame, when it comes, is drawn whole
    const TerminalFrame last = *s.lastFrame;
    draw(last);
}

bool TerminalRenderer::suspended() const {
    return state_->suspended;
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
