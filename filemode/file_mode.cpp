#include "filemode/file_mode.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/error_codes.h"
#include "core/events.h"
#include "core/keyboard.h"
#include "core/system.h"
#include "filemode/file_dialog.h"
#include "screen/divider.h"
#include "screen/error_message.h"
#include "screen/layout.h"
#include "screen/number_text.h"
#include "screen/screen_ops.h"
#include "serial/channel.h"
#include "terminal/backspace_entry.h"

namespace filemode {

namespace {

using core::Key;

inline constexpr std::string_view InterruptText = " press any key to interrupt operation";
inline constexpr std::string_view CountText = " enter # of instructions to send -> ";
inline constexpr int CountColumn = 37;  // right after CountText
inline constexpr int LargestCount = 32767;

// The end test of the instruction file. With no file open it reports "file not open" and
// returns `whenNotOpen`, which each caller chooses for what should follow. A read that
// failed, or found the file cut or rewritten, ends the file: its error is reported here,
// before the line shown is sent, and the test returns true.
bool atEndOfFile(System& system, bool whenNotOpen) {
    InstructionReader& file = system.file.downloadFile;
    if (!file.isOpen()) {
        screen::reportError(system, core::FileNotOpen);
        return whenNotOpen;
    }
    const bool atEnd = file.atEnd();
    if (const int code = file.takePendingFailure(); code != 0) {
        screen::reportError(system, code);
        return true;
    }
    return atEnd;
}

// A line cut by the reader holds exactly the most it keeps. A restart empties the line, so
// the cut mark left behind then refuses nothing.
bool lineTooLong(const FileModeState& file) {
    return file.currentLineCut && file.currentLine.size() == MaxLineLength;
}

bool fileErrorNoted(const System& system) {
    return system.errors.lastFileError != 0;
}

// Once F6 has asked for the other mode (in a dialog it cancelled, or during a run), file
// mode takes no further step. It reads, shows, sends and reports nothing more, and its
// next key read leaves it for the switch.
bool switchRequested(const System& system) {
    return system.keyboard.switchRequested;
}

bool isDigitKey(std::string_view key) {
    return key.size() == 1 && key[0] >= '0' && key[0] <= '9';
}

// A name shows in the bright form of the prompt text's colour, or in dark grey when the
// prompt text is light grey. Prompt text 8-15 gives 16-23, which the console shows as 0-7
// blinking.
int nameColor(const System& system) {
    const int promptText = screen::colorOf(system, screen::PromptLineText);
    return promptText == 7 ? 8 : promptText + 8;
}

// How much of a line fits on its first row, left of the divider. A divider left of
// column 8 leaves no room, so one character still goes there.
std::size_t splitWidth(const System& system) {
    return static_cast<std::size_t>(std::max(system.divider.column - 7, 1));
}

// Shows the numbered line on the next row. A line too long for its first row goes on
// below, beginning under its first character.
void showLine(System& system, const std::string& line) {
    FileModeState& file = system.file;
    screen::repairDividerCell(system);
    screen::writeLine(system);
    screen::repairDividerCell(system);
    screen::writeText(system, screen::listNumber(file.lineNumber));
    screen::writeText(system, " ");
    const std::size_t width = splitWidth(system);
    if (line.size() > width) {
        const int column = screen::cursorColumn(system);
        screen::writeLine(system, std::string_view(line).substr(0, width));
        screen::moveCursor(system, std::nullopt, column);
        screen::writeText(system, std::string_view(line).substr(width));
    } else {
        screen::writeText(system, line);
    }
    screen::repairDividerCell(system);
    // Counts on past 32,767 rather than turning negative.
    if (file.lineNumber < INT_MAX) ++file.lineNumber;
}

// Shows " press any key to interrupt operation" on the prompt line, under the plain bar.
void announceRun(System& system) {
    int savedRow = 0;
    int savedColumn = 0;
    screen::openPrompt(system, savedRow, savedColumn);
    screen::writeText(system, InterruptText);
    screen::drawFileBar(system, false);
}

// Blanks the prompt line and highlights the bar. The cursor stays at row 25, column 1.
void endRun(System& system) {
    int savedRow = 0;
    int savedColumn = 0;
    screen::openPrompt(system, savedRow, savedColumn);
    screen::writeLine(system);
    screen::drawFileBar(system, true);
}

// Sends the shown line and shows the next until a key is pressed or the file ends. The
// line shown when the run stops has not been sent.
void continuousRun(System& system) {
    announceRun(system);
    for (;;) {
        core::handleEvents(system);
        if (switchRequested(system)) break;
        // Both are asked on every pass, so that a key is taken even at the end.
        const bool atEnd = atEndOfFile(system, false);
        const bool keyPressed = !core::pollKey(system).empty();
        if (atEnd || keyPressed) break;
        if (!sendCurrentLine(system)) break;
        showNextLine(system);
    }
    endRun(system);
}

// The digits as a count. More than the largest count counts as the largest.
int countValue(std::string_view digits) {
    int count = 0;
    for (char digit : digits) count = std::min(count * 10 + (digit - '0'), LargestCount);
    return count;
}

// Reads the count typed on the prompt line after its first digit. Esc ends it as Enter
// does.
int enterCount(System& system, const Key& firstDigit) {
    std::string countText = firstDigit;
    screen::drawFileBar(system, false);
    int savedRow = 0;
    int savedColumn = 0;
    screen::openPrompt(system, savedRow, savedColumn);
    screen::writeText(system, CountText);
    screen::writeText(system, firstDigit);
    for (Key key = core::readKey(system); key != core::KeyEnter && key != core::KeyQuit;
         key = core::readKey(system)) {
        if (key == core::KeyBackspace) {
            terminal::backspaceEntry(system, countText, key, CountColumn);
        } else if (isDigitKey(key)) {
            countText += key;
            screen::writeText(system, key);
        } else {
            screen::beep(system);
        }
    }
    screen::writeLine(system);
    screen::drawFileBar(system, true);
    return countValue(countText);
}

// Sends up to the typed number of lines, each followed by an empty row. The pass that
// finds a key or the end still sends its line.
void countedRun(System& system, const Key& firstDigit) {
    const int count = enterCount(system, firstDigit);
    announceRun(system);
    for (int pass = 1; pass <= count; ++pass) {
        core::handleEvents(system);
        if (switchRequested(system)) break;
        const bool keyPressed = !core::pollKey(system).empty();
        const bool atEnd = atEndOfFile(system, true);
        if (!sendCurrentLine(system)) break;
        showNextLine(system);
        screen::writeLine(system);
        if (keyPressed || atEnd) break;
    }
    endRun(system);
}

void skipLine(System& system) {
    if (atEndOfFile(system, true)) openInstructionFile(system);
    showNextLine(system);
}

// Acts on one command key. Returns false when file mode is to be left.
bool actOnKey(System& system, const Key& key) {
    if (key == "O") {
        openInstructionFile(system);
        if (system.file.fileName.empty()) return false;
        showNextLine(system);
    } else if (key == core::KeyEnter) {
        sendCurrentLine(system);
        showNextLine(system);
    } else if (key == "G") {
        continuousRun(system);
    } else if (key == " ") {
        skipLine(system);
    } else if (key == core::KeyQuit) {
        return false;
    } else if (isDigitKey(key)) {
        countedRun(system, key);
    } else {
        screen::beep(system);
    }
    return true;
}

}  // namespace

void fileModeLoop(System& system) {
    // A long read (a long line, a file of NULs) lets keys and signals in, as a run does.
    system.file.downloadFile.setHandlingPoint([&system] { core::handleEvents(system); });
    system.currentPage = screen::FilePage;
    screen::selectPage(system, screen::FilePage);
    screen::CursorPosition& cursor = system.file.fileCursor;
    // No upper bound, so a cursor left on the prompt line comes back there.
    screen::moveCursor(system, std::max(cursor.row, screen::workTop), std::max(cursor.column, 1));
    for (;;) {
        showFileName(system, system.file.fileName);
        screen::drawDivider(system);
        if (!actOnKey(system, core::readKey(system))) break;
    }
    cursor = {screen::cursorRow(system), screen::cursorColumn(system)};
}

void showFileName(System& system, const std::string& name) {
    const int row = screen::cursorRow(system);
    const int column = screen::cursorColumn(system);
    int savedRow = 0;
    int savedColumn = 0;
    screen::openPrompt(system, savedRow, savedColumn);
    screen::writeLine(system);
    screen::setColors(system, nameColor(system), std::nullopt);
    screen::writeText(system, " ");
    screen::writeText(system, name);
    screen::setColors(system, screen::colorOf(system, screen::Foreground), std::nullopt);
    screen::drawFileBar(system, true);
    screen::moveCursor(system, row, column);
}

void showNextLine(System& system) {
    FileModeState& file = system.file;
    for (;;) {
        if (switchRequested(system)) return;
        if (atEndOfFile(system, true)) openInstructionFile(system);
        if (switchRequested(system)) return;
        // A failed read leaves the line as it was; the dialog then asks for a file.
        const int code = file.downloadFile.readLine(file.currentLine);
        if (code == 0) file.currentLineCut = file.downloadFile.lineCut();
        if (code != 0) screen::reportError(system, code);
        if (!fileErrorNoted(system)) break;
        openInstructionFile(system);
        // Cancelled: the error stays noted and no line is shown. A file opened here is read
        // from its own first line, since the line in hand is not one of its lines.
        if (fileErrorNoted(system)) return;
    }
    showLine(system, file.currentLine);
}

bool sendCurrentLine(System& system) {
    if (fileErrorNoted(system)) {
        openInstructionFile(system);
        return true;
    }
    if (lineTooLong(system.file)) {
        screen::reportError(system, core::TextTooLong);
        return false;
    }
    // The line shown came from the file as it was. If the file has been cut or rewritten
    // since, the line is not sent.
    InstructionReader& file = system.file.downloadFile;
    file.lookAgain();
    if (const int code = file.takePendingFailure(); code != 0) {
        screen::reportError(system, code);
        return false;
    }
    serial::sendLine(system, system.file.currentLine);
    return true;
}

}  // namespace filemode
