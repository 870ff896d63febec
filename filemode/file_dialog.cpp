#include "filemode/file_dialog.h"

#include <string>
#include <string_view>

#include "core/keyboard.h"
#include "core/system.h"
#include "filemode/file_mode.h"
#include "screen/console.h"
#include "screen/divider.h"
#include "screen/error_message.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "terminal/backspace_entry.h"

namespace filemode {

namespace {

using core::Key;

inline constexpr std::string_view OpenFileText = " Open file -> ";

// Edits the name on the prompt line, starting from the name last used. Returns false when
// the operator cancelled; the prompt line is then blank and still open.
bool editFileName(System& system, std::string& fileName, int& savedRow, int& savedColumn) {
    screen::openPrompt(system, savedRow, savedColumn);
    screen::writeText(system, OpenFileText);
    const int entryColumn = screen::cursorColumn(system);
    screen::writeText(system, fileName);
    for (;;) {
        Key key = core::readKey(system);
        if (key == core::KeyQuit) {
            screen::writeLine(system);
            return false;
        }
        if (key == core::KeyEnter) return true;
        if (key == core::KeyBackspace) {
            terminal::backspaceEntry(system, fileName, key, entryColumn);
        } else {
            // Control characters and both halves of an extended key go in as they are.
            screen::writeText(system, key);
            fileName += key;
        }
    }
}

// Closes the old file and opens the named one; true unless a file error was noted.
bool openNamedFile(System& system) {
    FileModeState& file = system.file;
    system.errors.lastFileError = 0;
    file.downloadFile.close();
    const int code = file.downloadFile.open(file.fileName);
    if (code != 0) screen::reportError(system, code);
    file.lineNumber = 1;  // whether or not the open worked
    return system.errors.lastFileError == 0;
}

// A row of dashes marks where the lines of the new file begin.
void markFileStart(System& system) {
    screen::writeLine(system, std::string(screen::Columns, '-'));
    screen::drawDivider(system);
}

}  // namespace

void openInstructionFile(System& system) {
    FileModeState& file = system.file;
    for (;;) {
        screen::drawFileBar(system, false);
        screen::drawDivider(system);
        int savedRow = 0;
        int savedColumn = 0;
        if (!editFileName(system, file.fileName, savedRow, savedColumn)) {
            file.fileName.clear();  // the file, its error and the line number stay
            return;
        }
        screen::closePrompt(system, savedRow, savedColumn);
        // After a noted failure the operator corrects the name as typed.
        if (openNamedFile(system)) break;
    }
    showFileName(system, file.fileName);
    markFileStart(system);
}

}  // namespace filemode
