// The top of the program: the start-up with its restart and the shutdown; beside them the
// main menu (app/main_menu), and at the program's entry the command line
// (app/command_line) and the session record (app/session_record).
//
// Principle of operation. The program entry makes the platform and one System and runs
// runProgram, which runs startUp again after every restart. startUp brings every folder to
// its first state, runs the port dialog and hands over to mainMenuLoop, which calls an
// activity for each menu key and gets control back when the activity has read KeyQuit.
// A restart is the Restart that the error handler (screen/error_message) throws from wherever the
// work stood, caught by the loop of runProgram. Nothing below includes this folder.
// Owns: the active page and the menu's cursor (in System, core/system.h). Calls: every
// folder; the machine only through the platform's interface (platform/platform.h).
#pragma once

struct System;

namespace app {

// Runs startUp again after every restart until the operator confirms a quit.
// Returns the exit status.
int runProgram(System& system);

// The set-up sequence, then the main menu; returns when the operator has confirmed a quit.
void startUp(System& system);

// Console, channels, settings, pages, error handler, hot keys; on a restart it first drops
// what the restart abandons (the active page, a requested switch, the places on the pages).
void initialiseSystem(System& system);

// Binds onHelpKey (screen/help) to F1 and onSwitchKey (core/keyboard) to F6, then switches
// F1 on, then F6.
void bindHotKeys(System& system);

// Closes the settings file, the serial channel and the instruction file.
void closeAllChannels(System& system);

}  // namespace app
