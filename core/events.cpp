#include "core/events.h"

#include "core/flag_raised.h"
#include "core/keyboard.h"
#include "core/system.h"
#include "screen/shown_frame.h"

namespace core {

namespace {

bool ready(const EventSource& source) {
    return source.pending && source.handler != nullptr && source.state == EventState::On &&
           !source.running;
}

bool runIfReady(System& system, EventSource& source) {
    if (!ready(source)) return false;
    source.pending = false;
    FlagRaised running(source.running);
    source.handler(system);
    return true;
}

void takeInInput(System& system) {
    takeInKeys(system);
    if (const EventHandler takeIn = system.events.intake.takeIn; takeIn != nullptr) takeIn(system);
}

// Gives each ready source one turn. The data-arrived handlers go last, and nothing is taken
// in after them: data that arrives meanwhile waits for the next handling point, so keys
// typed meanwhile are read first. A flood of replies cannot hold back a typed stop.
void runReadyHandlersOnce(System& system) {
    EventCore& events = system.events;
    if (runIfReady(system, events.helpKey)) {
        events.sinceFrame.keys = true;
        takeInInput(system);
    }
    if (runIfReady(system, events.switchKey)) {
        events.sinceFrame.keys = true;
        takeInInput(system);
    }
    if (events.receiveHolds > 0) return;
    for (EventSource& receive : events.receive) {
        if (runIfReady(system, receive)) events.sinceFrame.replies = true;
    }
}

void present(System& system) {
    system.platform.present(screen::shownFrame(system.console));
    system.events.sinceFrame = {};
}

// During long work. A key not yet read holds the frame back: its echo and its bytes on the
// wire come first.
void presentIfDue(System& system) {
    if (system.keyboard.waiting.empty() && system.platform.frameDue()) present(system);
}

// At a wait: a frame with only replies in it is held back until it is due.
bool frameHeld(const System& system) {
    const FrameNews& news = system.events.sinceFrame;
    return news.replies && !news.keys && !system.platform.frameDue();
}

// Whether a handling point now would run a handler.
bool anyHandlerReady(const System& system) {
    const EventCore& events = system.events;
    if (system.errors.atWork) return false;
    if (ready(events.helpKey) || ready(events.switchKey)) return true;
    if (events.receiveHolds > 0) return false;
    for (const EventSource& receive : events.receive) {
        if (ready(receive)) return true;
    }
    return false;
}

// Sends a frame (unless it is held back) and sleeps.
void sleepUntilInput(System& system) {
    const bool held = frameHeld(system);
    if (!held) present(system);
    system.platform.wait(system.events.intake.device, held);
}

}  // namespace

void setEventState(EventSource& source, EventState state) {
    source.state = state;
    if (state == EventState::Off) source.pending = false;
}

void handleEvents(System& system) {
    takeInInput(system);
    if (!system.errors.atWork) runReadyHandlersOnce(system);
    presentIfDue(system);
}

void waitForInput(System& system) {
    // A handler made ready by the last handling point runs at the next one, without a
    // sleep in between.
    if (anyHandlerReady(system)) {
        presentIfDue(system);
        return;
    }
    sleepUntilInput(system);
}

void noteKeyRead(System& system) {
    system.events.sinceFrame.keys = true;
}

ReceiveHold::ReceiveHold(System& system) : system_(system) {
    ++system_.events.receiveHolds;
}

ReceiveHold::~ReceiveHold() {
    --system_.events.receiveHolds;
}

}  // namespace core
