// File mode: the lines of an instruction file, shown numbered and sent one at a time, a
// counted number at a time, or continuously.
//
// fileModeLoop holds the file page while it runs. The dialog (filemode/file_dialog.h) opens
// the file the operator names, and the reader (filemode/instruction_reader.h) streams its
// lines. Each line is shown numbered first. Then Enter sends it with its CR, Space skips
// it, and a count or G starts a run. A run stops at a key, at the end of the file or at a
// requested switch. A run gives a handling point before every line, and so does a long
// read.
//
// A line longer than the reader keeps (MaxLineLength) is shown as far as it was kept. When
// it is to be sent it is refused with "ERROR NUMBER  59", the error of a text too long for
// its place, before any byte of it goes, and a run stops there. A file cut or rewritten
// under the reader ends its lines with "input past end of file" (62) before the next line
// is sent. The line shown came from the old file, so it is not sent, a run stops there,
// and the next line to be shown or sent asks for a file again.
//
// File mode's records (the file's name, the open reader, the current line, its number and
// the cursor's place) are in filemode/file_mode_state.h. It calls the key waits and the
// event core, the screen's operations and the divider, the serial channel's sends, and the
// platform's files through the reader.
#pragma once

#include <string>

struct System;

namespace filemode {

// Runs file mode until the operator leaves it (Alt-Q or Esc), a switch is requested, or
// the O key's dialog ends with no file name.
void fileModeLoop(System& system);
// Shows the file's name on the prompt line, with the highlighted file bar.
void showFileName(System& system, const std::string& name);
// Reads the next line and shows it numbered. At the end of the file, or after an error,
// asks for a file first. Shows nothing when that dialog is cancelled or a switch is
// requested.
void showNextLine(System& system);
// Sends the line shown. False when the line was refused: too long, or the file cut or
// rewritten since it was read. With a file error noted it asks for a file instead and
// returns true.
bool sendCurrentLine(System& system);

}  // namespace filemode
