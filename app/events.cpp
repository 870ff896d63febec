/*
 * Runs the handlers for F1, F6 and serial arrival at points the caller chooses, not at the moment
 * input comes. handleEvents takes in keys and received data, then runs one ready handler at a time
 * and takes in input again after each, until none is ready.
 */
#include "app/events.h"

#include "app/flag_raised.h"
#include "app/keyboard.h"
#include "app/system.h"
#include "serial/channel.h"
#include "serial/receive_display.h"

namespace app {

namespace {

bool ready(const EventSource& source) {
    return source.pending && source.bound && source.state == EventState::On && !source.running;
}

template <typename Handler>
bool runIfReady(System& system, EventSource& source, Handler handler) {
    if (!ready(source)) return false;
    // Cleared before the handler runs, so an event that arrives meanwhile is remembered and not
    // lost.
    source.pending = false;
    FlagRaised running(source.running);
    handler(system);
    return true;
}

// Runs one ready handler; false when none was ready.
bool runOneHandler(System& system) {
    // The order is a priority: after each handler the search starts again at F1, so keys go before
    // received data.
    EventCore& events = system.events;
    if (runIfReady(system, events.helpKey, onHelpKey)) return true;
    if (runIfReady(system, events.switchKey, onSwitchKey)) return true;
    if (events.receiveHolds > 0) return false;
    for (EventSource& receive : events.receive) {
        if (runIfReady(system, receive, serial::displayReceived)) return true;
    }
    return false;
}

void takeInInput(System& system) {
    takeInKeys(system);
    serial::takeInReceived(system);
}

}  // namespace

void setEventState(EventSource& source, EventState state) {
    source.state = state;
    if (state == EventState::Off) source.pending = false;
}

void handleEvents(System& system) {
    takeInInput(system);
    if (!system.errors.atWork) {
        while (runOneHandler(system)) takeInInput(system);
    }
    system.platform.presentIfDue(system.console);
}

void waitForInput(System& system) {
    system.platform.wait(system.console, system.channel.device.get());
}

// A count, not a flag, so holds may nest: with two alive, ending one leaves 1 and the handlers
// stay held.
ReceiveHold::ReceiveHold(System& system) : system_(system) { ++system_.events.receiveHolds; }

ReceiveHold::~ReceiveHold() { --system_.events.receiveHolds; }

}  // namespace app
