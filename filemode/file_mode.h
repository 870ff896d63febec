// File mode: the lines of an instruction file shown numbered and sent singly, counted
// or continuously.
#pragma once

#include <string>

struct System;

namespace filemode {

void fileModeLoop(System& system);
void showFileName(System& system, const std::string& name);
void showNextLine(System& system);
void sendCurrentLine(System& system);

}  // namespace filemode
