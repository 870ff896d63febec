// The main menu, the hub of the activities: each menu key calls one (terminal mode, file
// mode, the port dialog, the general help, the colour editor) and gets control back when
// it has read KeyQuit; a switch requested with F6 is taken here, without reading a key.
#pragma once

struct System;

namespace app {

// Returns only after a confirmed quit.
void mainMenuLoop(System& system);

}  // namespace app
