/*
 * Builds numbered text for the line and checks a terminal's screen against it. The same lines
 * serve both ends: joined with CR LF they are the byte stream, and cut into pane-wide pieces they
 * are what the rows must show, compared from the bottom up with trailing blanks trimmed on both
 * sides.
 */
#include "bench/console/text_lines.h"

#include <cstdio>

#include "tests/e2e/terminal_session.h"

namespace bench {

namespace {

std::string trimmed(std::string text) {
    // For an all-blank text the search gives npos, and npos + 1 wraps to 0, so everything is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

std::vector<std::string> numberedLines(std::size_t bytes, std::size_t length) {
    std::string printable;
    for (char c = 33; c < 127; ++c) printable += c;
    std::vector<std::string> lines;
    // The 2 is the CR LF that asReceived adds: with 1000 bytes and length 100 each line takes 102,
    // so 9 lines (918 bytes) fit and a tenth does not.
    for (std::size_t used = 0; used + length + 2 <= bytes; used += length + 2) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "L%07zu ", lines.size());
        std::string line = tag;
        // Each line starts at a different place in the run, so no two rows look alike.
        for (std::size_t i = (lines.size() * 7) % printable.size(); line.size() < length; ++i)
            line += printable[i % printable.size()];
        line.resize(length);
        lines.push_back(line);
    }
    return lines;
}

std::string asReceived(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string paneRow(const e2e::TerminalSession& terminal, int row, int firstColumn,
                    int lastColumn) {
    std::string text;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        VTermScreenCell cell = terminal.cell(row, column);
        if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide glyph
        if (cell.chars[0] == 0) {
            text += ' ';
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
            text += e2e::utf8(cell.chars[i]);
    }
    return trimmed(text);
}

bool paneShowsTail(const e2e::TerminalSession& terminal, const Pane& pane,
                   const std::vector<std::string>& lines) {
    const int columns = pane.lastColumn - pane.firstColumn + 1;
    const auto width = static_cast<std::size_t>(columns);
    int row = pane.bottomRow;
    while (row >= pane.topRow && paneRow(terminal, row, pane.firstColumn, pane.lastColumn).empty())
        --row;
    if (row < pane.topRow) return lines.empty();
    // From the last line backwards, its wrapped rows from the last one up.
    for (auto line = lines.rbegin(); line != lines.rend() && row >= pane.topRow; ++line) {
        // Rounds up: 100 characters in 80 columns give 179 / 80 = 2 pieces, and piece 1 (the last
        // 20 characters) is matched before piece 0.
        std::size_t pieces = (line->size() + width - 1) / width;
        for (std::size_t piece = pieces; piece-- > 0 && row >= pane.topRow; --row) {
            std::string expected = trimmed(line->substr(piece * width, width));
            if (paneRow(terminal, row, pane.firstColumn, pane.lastColumn) != expected) return false;
        }
    }
    // False when the lines ran out with rows still unchecked above; a line whose first pieces have
    // scrolled off the top still passes.
    return row < pane.topRow;
}

}  // namespace bench
