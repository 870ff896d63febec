// A write that cannot hold the program up. It is for the last bytes of a run (the
// terminal's restore, the last words), which go to a terminal that may have stopped
// taking output.
#pragma once

#include <string_view>

namespace platform {

// Writes the bytes to the descriptor, waiting at most `timeoutMs` in all. True when all
// were written. False when the descriptor failed or was still full at the deadline; what
// it took by then stays written.
bool writeWithin(int descriptor, std::string_view bytes, int timeoutMs);

}  // namespace platform
