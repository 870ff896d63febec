// File mode: the lines of an instruction file shown numbered and sent singly, counted
// or continuously.
//
// Principle of operation. fileModeLoop holds the file page while it runs: the dialog
// (filemode/file_dialog) opens the file the operator names, the reader
// (filemode/instruction_reader) streams its lines, and each line is shown numbered before
// it is sent with its CR (Enter), skipped (Space), or sent in a counted or a continuous
// run that stops at a key, at the end of the file or at a requested switch. The runs give
// a handling point before every line, and so does a long read.
//
// A line longer than the reader keeps (1 MiB) is shown as far as it was kept, and refused
// when it is to be sent: "ERROR NUMBER  59", the message of a text too long for its place,
// before any byte of it goes; a run stops there. A file cut or rewritten under the reader
// ends its lines with "input past end of file" (62) before the next line is sent: a line
// shown from the file as it was is not sent, a run stops there, and the next line to be
// shown or sent asks for the file again.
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
// False when the line was refused: too long, or the file cut or rewritten since it was read.
bool sendCurrentLine(System& system);

}  // namespace filemode
