// The start-up, the restart loop and the shutdown. app/ is the top of the program: it
// also holds the main menu (app/main_menu.h), the command line (app/command_line.h), the
// session log's own lines (app/session_record.h) and the entry (app/main.cpp). It owns the
// active page and the menu cursor (in System, core/system.h). It calls every folder, and
// reaches the machine only through platform/platform.h. Nothing below includes app/.
//
// The entry makes the platform and one System and calls runProgram. startUp brings every
// folder to its first state, runs the port dialog and hands over to mainMenuLoop. The
// error handler starts a restart by throwing core::Restart from wherever the work is;
// runProgram catches it and runs startUp again.
#pragma once

struct System;

namespace app {

// Runs startUp, and again after every restart, until the operator confirms a quit.
// Returns the exit status (0).
int runProgram(System& system);

// Runs the set-up sequence, then the main menu. Returns when the operator confirms a quit.
void startUp(System& system);

// Sets up the console, channels, settings, pages, error handler and hot keys. On a
// restart it first drops the abandoned work (the active page, a requested switch, the
// positions on the pages).
void initialiseSystem(System& system);

// Binds screen::onHelpKey to F1 and core::onSwitchKey to F6, then turns on F1, then F6.
void bindHotKeys(System& system);

// Closes the settings file, the serial channel and the instruction file.
void closeAllChannels(System& system);

}  // namespace app
