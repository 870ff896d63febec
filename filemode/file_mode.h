// File mode: the lines of an instruction file shown numbered and sent singly, counted
// or continuously.
#pragma once

#include <string>

#include "filemode/instruction_reader.h"
#include "screen/layout.h"

struct System;

namespace filemode {

struct FileModeState {
    std::string fileName;
    InstructionReader downloadFile;
    std::string currentLine;
    int lineNumber = 0;
    screen::CursorPosition fileCursor;
};

void fileModeLoop(System& system);
void showFileName(System& system, const std::string& name);
void showNextLine(System& system);
void sendCurrentLine(System& system);

}  // namespace filemode
