// File mode's record: the instruction file, its current line and file mode's place.
// Plain data beside the reader it holds; the operations are in filemode/file_mode.h and
// file_dialog.h.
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
