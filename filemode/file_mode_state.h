// File mode's record: the instruction file, its current line and file mode's cursor.
// Data only, apart from the reader it holds. The operations are in filemode/file_mode.h
// and filemode/file_dialog.h.
#pragma once

#include <string>

#include "filemode/instruction_reader.h"
#include "screen/screen_state.h"

namespace filemode {

struct FileModeState {
    std::string fileName;
    InstructionReader downloadFile;
    std::string currentLine;
    bool currentLineCut = false;  // the line was longer than the reader keeps
    int lineNumber = 0;
    screen::CursorPosition fileCursor;
};

}  // namespace filemode
