// Keyboard input and the F1/F6 hot keys. A hot key is bound to its handler from above (the
// start-up binds the help windows' onHelpKey to F1 and onSwitchKey to F6); until then, and
// while it is off, it is an ordinary key.
#pragma once

#include "core/keys.h"

struct System;

namespace core {

// Moves the keys the platform has into `waiting`, the system's one queue of keys; F1 and
// F6 presses whose hot key is on are taken out and marked pending instead. Refused, with
// one beep for each burst of them (keys with no pause between them): a key the PC cannot
// type (a character without a code page 437 code), and every key once the queue is full
// (TypeAheadKeys), until it has been read empty and the typing has paused.
void takeInKeys(System& system);

// The next waiting key, without waiting (the platform is asked only when none is
// waiting); empty when none. Hot keys that are on never come out of it.
Key pollKey(System& system);

// The one way in which activities wait for a key: letters upper-cased, Esc as KeyQuit,
// KeyQuit at once while a switch is requested. Handles events while it waits.
Key readKey(System& system);

// readKey for a question only the operator can answer (an error message): a requested
// switch does not end the wait, a key the operator presses does; the switch stays
// requested for whatever waits next.
Key readAnswerKey(System& system);

// The next key as pollKey gives it, waiting for one and handling events meanwhile; a
// requested switch does not end the wait.
Key waitForKey(System& system);

// The F6 handler: on the terminal or the file page, requests the switch to the other mode.
void onSwitchKey(System& system);

}  // namespace core
