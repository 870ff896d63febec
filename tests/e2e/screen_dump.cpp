/*
 * Writes a session's screen as text and finds where two such texts differ. One pass over the cells
 * fills three strings side by side, for characters, foregrounds and backgrounds, which then follow
 * the header and the cursor line one after another. Colours pass through pcColorOf and then
 * hexDigit, where -1 becomes "?". The comparison splits both texts into lines and pairs them by
 * position.
 */
#include "tests/e2e/screen_dump.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace e2e {

namespace {

// The renderer puts PC colours on the terminal's in PC order: the dark ones swap blue
// with red and cyan with brown (the terminal's yellow); the bright ones follow at +8.
constexpr int PcOfTerminalDark[8] = {0, 4, 2, 6, 1, 5, 3, 7};

char hexDigit(int value) {
    return value < 0 ? '?' : "0123456789ABCDEF"[value & 15];
}

// The views point into the given text, which must outlive them. A final newline adds no empty
// line: "a\n" gives one line, and an empty text gives none.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

int pcColorOf(const VTermColor& color) {
    if (!VTERM_COLOR_IS_INDEXED(&color) || color.indexed.idx > 15) return -1;
    int index = color.indexed.idx;
    // Index 12, the terminal's bright blue, has 4 in its low three bits; the table gives 1, and
    // the 8 kept from the index makes 9, the PC's light blue.
    return PcOfTerminalDark[index & 7] + (index & 8);
}

std::string screenDump(const TerminalSession& session, std::string_view name) {
    std::ostringstream dump;
    dump << "KORVEX screen \"" << name << "\", " << DumpColumns << " x " << DumpRows
         << ": characters, then per cell the foreground (0-F) and the background (0-7, +8 "
            "blinking) in PC colours\n";
    VTermPos cursor{};
    vterm_state_get_cursorpos(session.state(), &cursor);
    if (session.cursorVisible) {
        dump << "cursor " << cursor.row + 1 << ' ' << cursor.col + 1 << '\n';
    } else {
        dump << "cursor hidden\n";
    }

    std::string characters, foregrounds, backgrounds;
    for (int row = 1; row <= DumpRows; ++row) {
        characters += '|';
        for (int column = 1; column <= DumpColumns; ++column) {
            VTermScreenCell cell = session.cell(row, column);
            // One character per cell keeps the columns of the three layers aligned.
            characters += cell.chars[0] == 0 ? std::string(" ") : utf8(cell.chars[0]);
            foregrounds += hexDigit(pcColorOf(cell.fg));
            int background = pcColorOf(cell.bg);
            // Only 0-7 fit here, since 8 is added for blinking: 7 blinking gives F. A bright
            // background would read as a blinking dark one, so it becomes "?".
            backgrounds += background < 0 || background > 7
                               ? '?'
                               : hexDigit(background + (cell.attrs.blink ? 8 : 0));
        }
        characters += "|\n";
        foregrounds += '\n';
        backgrounds += '\n';
    }
    dump << characters << "foreground\n" << foregrounds << "background\n" << backgrounds;
    return dump.str();
}

std::string dumpDifferences(std::string_view expected, std::string_view actual, int limit) {
    std::vector<std::string_view> was = linesOf(expected);
    std::vector<std::string_view> is = linesOf(actual);
    std::ostringstream differences;
    int shown = 0;
    // Lines are paired by number, so one inserted line can make all the later ones differ; the
    // limit keeps such a report short.
    for (std::size_t line = 0; line < std::max(was.size(), is.size()) && shown < limit; ++line) {
        std::string_view before = line < was.size() ? was[line] : "(none)";
        std::string_view now = line < is.size() ? is[line] : "(none)";
        if (before == now) continue;
        differences << "line " << line + 1 << "\n  committed: " << before
                    << "\n  program:   " << now << '\n';
        ++shown;
    }
    return differences.str();
}

}  // namespace e2e
