// One frame for the terminal: the cells of the shown PC page, the cursor, the border and
// the bells rung so far. Plain data, so the terminal code never includes the screen
// model's headers (their names would clash with the terminfo header's).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr int FrameRows = 25;
inline constexpr int FrameColumns = 80;
inline constexpr std::size_t FrameCells = std::size_t{FrameRows} * FrameColumns;

struct TerminalCell {
    std::uint8_t character = ' ';  // code page 437
    std::uint8_t foreground = 7;   // PC colour 0-15
    std::uint8_t background = 0;   // PC colour 0-7
    bool blink = false;

    bool operator==(const TerminalCell&) const = default;
};

struct TerminalFrame {
    std::array<TerminalCell, FrameCells> cells{};  // row by row
    int cursorRow = 1;                             // 1-25
    int cursorColumn = 1;                          // 1-80
    bool cursorVisible = true;
    int border = 0;               // PC colour 0-15
    std::uint64_t bellCount = 0;  // every bell rung so far
};

}  // namespace platform
