#include "screen/layout.h"

#include <optional>
#include <span>
#include <string_view>

#include "core/receive_event.h"
#include "core/system.h"
#include "screen/screen_ops.h"

namespace screen {

namespace {

constexpr ColorRole Hilite = CommandLineHilite;
constexpr ColorRole Text = CommandLineText;

// A run of a title bar written in one foreground, on CommandLineBackground.
struct BarPiece {
    std::string_view text;
    ColorRole foreground;
};

using Bar = std::span<const BarPiece>;

// clang-format off
constexpr BarPiece MenuBarHighlighted[] = {
    {"    T", Hilite},
    {"erminal    ", Text},
    {"F", Hilite},
    {"ile    ", Text},
    {"B", Hilite},
    {"aud rate                ", Text},
    {"S", Hilite},
    {"creen     ", Text},
    {"F1", Hilite},
    {"=Help    ", Text},
    {"<Esc>    ", Hilite},
};

constexpr BarPiece MenuBarPlain[] = {
    {"    ", Text},
    {"Terminal    ", Text},
    {"File    ", Text},
    {"Baud rate    ", Text},
    {"            Screen     ", Text},
    {"F1=Help    ", Text},
    {"<Esc>    ", Text},
};

constexpr BarPiece FileBarHighlighted[] = {
    {"    O", Hilite},
    {"pen    ", Text},
    {"G", Hilite},
    {"o   ", Text},
    {"<0-9>   <ENTER>    <SPACE>    F6", Hilite},
    {"=Switch    ", Text},
    {"F1", Hilite},
    {"=Help    ", Text},
    {"<Esc>    ", Hilite},
};

// The one plain bar that keeps "<Esc>" highlighted.
constexpr BarPiece FileBarPlain[] = {
    {"    Open    Go   <0-9>   <ENTER>    <SPACE>    F6=Switch    ", Text},
    {"F1=Help    ", Text},
    {"<Esc>    ", Hilite},
};

constexpr BarPiece TerminalBarHighlighted[] = {
    {"    <Alt>R", Hilite},
    {"epeat    ", Text},
    {"                            F6", Hilite},
    {"=Switch    ", Text},
    {"F1", Hilite},
    {"=Help    ", Text},
    {"<Esc>    ", Hilite},
};

constexpr BarPiece TerminalBarPlain[] = {
    {"    <Alt>R", Text},
    {"epeat    ", Text},
    {"                            F6=Switch    F1", Text},
    {"=Help    ", Text},
    {"<Esc>    ", Text},
};

// Codes 24 to 27 are the arrows up, down, right and left of code page 437.
constexpr BarPiece EditorBar[] = {
    {"    ", Hilite},
    {"\x18", Hilite},
    {"    ", Hilite},
    {"\x19", Hilite},
    {"    ", Text},
    {"\x1b", Hilite},
    {"    ", Hilite},
    {"\x1a", Hilite},
    {"    ", Text},
    {"U", Hilite},
    {"p    ", Text},
    {"D", Hilite},
    {"own          ", Text},
    {"                           <Esc>    ", Hilite},
};
// clang-format on

constexpr bool fillsTheRow(Bar bar) {
    std::size_t length = 0;
    for (const BarPiece& piece : bar) length += piece.text.size();
    return length == static_cast<std::size_t>(Columns);
}

static_assert(fillsTheRow(MenuBarHighlighted) && fillsTheRow(MenuBarPlain));
static_assert(fillsTheRow(FileBarHighlighted) && fillsTheRow(FileBarPlain));
static_assert(fillsTheRow(TerminalBarHighlighted) && fillsTheRow(TerminalBarPlain));
static_assert(fillsTheRow(EditorBar));

bool colorsInForce(const System& system, int foreground, int background) {
    return system.console.foreground() == foreground && system.console.background() == background;
}

// Tries every colour of the bar while the cursor is still where the caller left it. A
// colour the console refuses (from a hand-edited settings file) is reported from there:
// once the region is only row 1, the error handler could not put the cursor back.
bool barColorsAccepted(System& system, Bar bar) {
    const int background = colorOf(system, CommandLineBackground);
    for (const BarPiece& piece : bar) {
        const int foreground = colorOf(system, piece.foreground);
        setColors(system, foreground, background);
        if (!colorsInForce(system, foreground, background)) return false;
    }
    return true;
}

// Writes the pieces into row 1 only. The last one leaves a pending wrap in column 80, and
// the one-row region keeps it from scrolling. No handler runs in between: the console
// operations never handle events.
void writeBarPieces(System& system, Bar bar) {
    if (!barColorsAccepted(system, bar)) return;
    setScrollRegion(system, TitleBarRow, TitleBarRow);
    ColorRole previous = bar.front().foreground;
    setColors(system, colorOf(system, previous), colorOf(system, CommandLineBackground));
    for (const BarPiece& piece : bar) {
        if (piece.foreground != previous)
            setColors(system, colorOf(system, piece.foreground), std::nullopt);
        previous = piece.foreground;
        writeText(system, piece.text);
    }
}

// The last steps of every bar but the terminal bar: the cursor comes back, and printing
// returns to the work area in the work colours.
void drawBar(System& system, Bar bar) {
    const int row = cursorRow(system);
    const int column = cursorColumn(system);
    writeBarPieces(system, bar);
    setScrollRegion(system, workTop, workBottom);
    workColors(system);
    moveCursor(system, row, column);
}

}  // namespace

int colorOf(const System& system, ColorRole role) {
    return system.palette.inUse[role];
}

void workColors(System& system) {
    setColors(system, colorOf(system, Foreground), colorOf(system, Background),
              colorOf(system, Border));
}

void promptColors(System& system) {
    setColors(system, colorOf(system, PromptLineText), colorOf(system, PromptLineBackground));
}

void drawMenuBar(System& system, bool highlighted) {
    drawBar(system, highlighted ? Bar(MenuBarHighlighted) : Bar(MenuBarPlain));
}

void drawFileBar(System& system, bool highlighted) {
    drawBar(system, highlighted ? Bar(FileBarHighlighted) : Bar(FileBarPlain));
}

void drawTerminalBar(System& system, bool highlighted) {
    writeBarPieces(system, highlighted ? Bar(TerminalBarHighlighted) : Bar(TerminalBarPlain));
    int scratchRow = 0;
    int scratchColumn = 0;
    openPrompt(system, scratchRow, scratchColumn);
    writeLine(system, "");
    workColors(system);
    setScrollRegion(system, workTop, workBottom);
}

void drawEditorBar(System& system) {
    drawBar(system, EditorBar);
}

void openPrompt(System& system, int& savedRow, int& savedColumn) {
    savedColumn = cursorColumn(system);
    savedRow = cursorRow(system);
    core::receiveEvent(system, system.port.comNumber, core::EventState::Stopped);
    moveCursor(system, PromptLineRow, 1);
    setScrollRegion(system, PromptLineRow, PromptLineRow);
    promptColors(system);
    writeLine(system, "");
}

void closePrompt(System& system, int savedRow, int savedColumn) {
    writeLine(system, "");
    setScrollRegion(system, workTop, workBottom);
    workColors(system);
    moveCursor(system, savedRow, savedColumn);
    core::receiveEvent(system, system.port.comNumber, core::EventState::On);
}

void putCursorBack(System& system, const CursorState& cursor) {
    if (cursor.row == PromptLineRow && cursor.pendingWrap) {
        moveCursor(system, PromptLineRow, 1);
        return;
    }
    restoreCursor(system, cursor);
}

}  // namespace screen
