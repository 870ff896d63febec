// The application core: start-up, the main menu, keyboard input and hot keys, the event
// core and the error handler.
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
