// The event core, the floor that the screen and the activities stand on. Every key wait
// and every long loop is a handling point here: it takes in the keys (core/keyboard) and
// the replies of the open port through the intake that the serial link binds when it
// opens one, runs the handlers of the events, and decides when a frame goes to the
// platform. Nothing here reports a failure: the error handler stands on the screen's floor
// (screen/error_message) and throws Restart to the top (app/core).
// Owns: the key queue and the switch flags, the event sources, the serial intake and the
// error handler's state (core/core_state.h), and System, which gathers the records of
// every folder (core/system.h). Calls: the platform's keys, waits and frames (made from
// the console model by screen/shown_frame), whose faults become the system's codes here
// (core/fault_codes), and the operations bound from above: the sources' handlers and the
// intake. Nothing here includes a floor above it.
//
// Events. Three kinds of source raise events: the F1 key, the F6 key and the arrival of
// serial data on port 1 or 2. Each runs the handler bound to it: F1 the help window of the
// page (screen/help's onHelpKey) and F6 the switch (onSwitchKey), both bound by the
// start-up (app/core), and a port's data the receive display (serial/receive_display),
// attached by the port dialog. Each source is on (its handler runs at the next handling
// point), stopped (an event is remembered and handled once the source is on again) or off
// (events are dropped; F1 and F6 are then ordinary keys).
//
// Handling points are every key wait and the loops that wait or run long. A handler
// never runs nested in itself, but another source may interrupt it at its own handling
// points. While the error handler is at work nothing is handled.
#pragma once

#include "core/core_state.h"

struct System;

namespace core {

// Sets a source's state; off drops a remembered event.
void setEventState(EventSource& source, EventState state);

// Frames. The screen goes out when the program is about to wait, and during long work at
// most every 20 ms. A key comes first: while a key taken in waits to be read, no frame
// goes out, so that its echo and its bytes are in the model and on the wire before the
// terminal is drawn; after a key the frame goes at the next wait. A frame for replies
// alone waits until 20 ms after the last one: at the controller's pace the terminal gets
// a frame for many bytes, not one for each.

// A handling point: takes in what the keyboard and the serial port have delivered, then
// runs every pending handler whose source is on and not already running. During long
// work it also pushes a frame when one is due.
void handleEvents(System& system);

// Pushes a frame (or holds back one of replies alone), then sleeps until a key, serial
// data or a signal may have come, or the held frame is due; when a handler is ready it
// does not sleep, so that the next handling point runs it. Callers loop: handleEvents,
// test their own condition, waitForInput.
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
