// File mode: the lines of an instruction file shown numbered and sent singly, counted
// or continuously.
//
// Principle of operation. fileModeLoop holds the file page while it runs: the dialog
// (filemode/file_dialog) opens the file the operator names, the reader
// (filemode/instruction_reader) streams its lines, and each line is shown numbered before
// it is sent with its CR (Enter), skipped (Space), or sent in a counted or a continuous
// run that stops at a key, at the end of the file or at a requested switch. The runs give
// a handling point before every line.
// Owns: the file's name, the open reader, the current line, its number and file mode's
// place (filemode/file_mode_state.h). Calls: the key waits and the event core of core/, the
// screen's operations and the divider, the serial channel's sends, the file layer of
// platform/ through the reader.
#pragma once

#include <string>

struct System;

namespace filemode {

void fileModeLoop(System& system);
void showFileName(System& system, const std::string& name);
void showNextLine(System& system);
void sendCurrentLine(System& system);

}  // namespace filemode
