// The console's line input: echo, Backspace, Esc erases what was typed, Enter ends.
#pragma once

#include <string>

struct System;

namespace screen {

// Returns the line typed, without its line end; the cursor stays right after it.
std::string readLine(System& system);

}  // namespace screen
