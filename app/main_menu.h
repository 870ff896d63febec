// The main menu. Each menu key calls an activity (terminal mode, file mode, the port
// dialog, the general help, the colour editor), which returns after it reads KeyQuit. A
// switch requested with F6 is taken here in place of reading a key.
#pragma once

struct System;

namespace app {

// Shows the menu and runs the chosen activities. Returns only after a confirmed quit.
void mainMenuLoop(System& system);

}  // namespace app
