// The instruction file dialog on the prompt line.
#pragma once

struct System;

namespace filemode {

// Asks for the file name and opens it as downloadFile. Asks again after a file error,
// until a file opens or the operator cancels (fileName is then empty).
void openInstructionFile(System& system);

}  // namespace filemode
