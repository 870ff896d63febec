// Keyboard input and the F1/F6 hot keys. The start-up binds F1 to screen::onHelpKey and F6
// to onSwitchKey. Before that, and while its source is off, a hot key is a plain key.
#pragma once

#include "core/keys.h"

struct System;

namespace core {

// Moves the platform's keys into the queue (`waiting`). An F1 or F6 whose hot key is on is
// marked pending instead. Refuses a character with no code page 437 code, and every key once
// the queue is full (TypeAheadKeys) until it is empty and the typing has paused. Beeps once
// per burst of refused keys (a burst ends at a pause).
void takeInKeys(System& system);

// The next queued key, without waiting; empty when there is none. Asks the platform only
// when the queue is empty. Never returns a hot key that is on.
Key pollKey(System& system);

// How activities wait for a key. Returns letters upper-cased and Esc as KeyQuit. Returns
// KeyQuit at once while a switch is requested, dropping a key read in the same round.
// Handles events while it waits.
Key readKey(System& system);

// Like readKey, for a question only the operator can answer (an error message). A
// requested switch does not end the wait; it stays requested for the next wait.
Key readAnswerKey(System& system);

// The next key as pollKey gives it, waiting and handling events until one comes. A
// requested switch does not end the wait.
Key waitForKey(System& system);

// The F6 handler: on the terminal or file page, requests a switch to the other mode.
void onSwitchKey(System& system);

}  // namespace core
