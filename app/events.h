// The event core. Three kinds of source raise events: the F1 key, the F6 key and the
// arrival of serial data on port 1 or 2. Each source is on (its handler runs at the next
// handling point), stopped (an event is remembered and handled once the source is on
// again) or off (events are dropped; F1 and F6 are then ordinary keys).
//
// Handling points are every key wait and the loops that wait or run long. A handler
// never runs nested in itself, but another source may interrupt it at its own handling
// points. While the error handler is at work nothing is handled.
#pragma once

#include "app/app_state.h"

struct System;

namespace app {

// Sets a source's state; off drops a remembered event.
void setEventState(EventSource& source, EventState state);

// A handling point: takes in what the keyboard and the serial port have delivered, then
// runs every pending handler whose source is on and not already running. During long
// work it also pushes a frame at most every 20 ms.
void handleEvents(System& system);

// Pushes a frame, then sleeps until a key, serial data or a signal may have come; when a
// handler is ready it does not sleep, so that the next handling point runs it. Callers
// loop: handleEvents, test their own condition, waitForInput.
void waitForInput(System& system);

// Pushes a frame and sleeps as waitForInput does, whether or not a handler is ready: for a
// wait that is no handling point, which takes in keys and replies itself and leaves the
// handlers for later.
void sleepUntilInput(System& system);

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

}  // namespace app
