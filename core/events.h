// The event core. core/ is the lowest floor of the system: the screen and the activities
// stand on it. It owns the key queue, the event sources, the serial intake and the error
// handler's state (core/core_state.h), and System, which holds every folder's records
// (core/system.h). It calls the platform for keys, waits and frames (screen/shown_frame.h
// makes a frame from the console model), and the handlers and intake bound from above.
// Platform faults become error codes in core/fault_codes.h. It includes no floor above it
// and reports no failure itself: the error handler is in screen/error_message.h.
//
// A handling point is every key wait and every loop that waits or runs long. At each one
// the core takes in the keys (core/keyboard.h) and the open port's replies (through the
// intake that serial/channel.h binds), then runs the ready event handlers.
//
// There are three kinds of event source: F1, F6 and data arrival on port 1 or 2. The
// start-up binds F1 to screen::onHelpKey and F6 to onSwitchKey; the port dialog binds each
// port to the receive display. A source is on (its handler runs at the next handling
// point), stopped (the event is kept until the source is on again) or off (the event is
// dropped, and F1 and F6 are plain keys). A handler never runs inside itself, but another
// source may run at its handling points. Nothing runs while the error handler is at work.
#pragma once

#include "core/core_state.h"

struct System;

namespace core {

// Sets a source's state; off drops a remembered event.
void setEventState(EventSource& source, EventState state);

// Frames. The screen goes out when the program is about to wait, and at most every 20 ms
// during long work. Keys come first: no frame goes out while a key waits to be read, so its
// echo and its bytes are done before the terminal is drawn. After a key, the frame goes out
// at the next wait. When only replies changed the screen, the frame waits until 20 ms after
// the last one, so a controller that sends a byte at a time costs a frame per 20 ms, not
// per byte.

// A handling point: takes in keys and serial data, then runs each pending handler whose
// source is on and not running. Sends a frame if one is due.
void handleEvents(System& system);

// Sends a frame (unless it holds back one with only replies), then sleeps until a key,
// serial data or a signal may have come, or the held frame is due. Does not sleep when a
// handler is ready, so the next handling point runs it. Callers loop: handleEvents, check
// their own condition, waitForInput.
void waitForInput(System& system);

// Marks a key read, so that the next wait draws its echo at once.
void noteKeyRead(System& system);

// Holds the data-arrived handlers for as long as it lives.
class ReceiveHold {
public:
    explicit ReceiveHold(System& system);
    ~ReceiveHold();
    ReceiveHold(const ReceiveHold&) = delete;
    ReceiveHold& operator=(const ReceiveHold&) = delete;

private:
    System& system_;
};

}  // namespace core
