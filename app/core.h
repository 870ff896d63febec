// The application core: start-up, the main menu, keyboard input and hot keys, the event
// core and the error handler.
//
// Principle of operation. The program entry makes the platform and one System and runs
// runProgram, which runs startUp again after every restart. startUp brings every folder to
// its first state, runs the port dialog and hands over to mainMenuLoop, which calls an
// activity for each menu key and gets control back when the activity has read KeyQuit.
// The activities give the event core a handling point at every key wait and in their long
// loops (app/events): it takes in the keys (app/keyboard) and the replies (serial/channel)
// and runs the F1, F6 and data-arrived handlers. Every failure ends in reportError
// (app/errors), which returns to the next step or throws Restart to the loop of runProgram.
// Owns: the active page, the menu's cursor, the key queue, the event sources and the error
// handler's state (app/app_state.h), and the System that gathers the records of every
// folder (app/system.h). Calls: every folder; the machine only through the platform's
// interface (platform/platform.h), whose faults become the system's codes here
// (app/fault_codes).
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

// Returns only after a confirmed quit.
void mainMenuLoop(System& system);

// Closes the settings file, the serial channel and the instruction file.
void closeAllChannels(System& system);

}  // namespace app
