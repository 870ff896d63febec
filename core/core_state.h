// The event core's records: the key queue, the event sources, the serial intake and the
// error handler's state. Data only. The operations are in core/keyboard.h, core/events.h
// and screen/error_message.h.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <string>

#include "core/keys.h"

struct System;

namespace platform {
class SerialDevice;
}

namespace core {

// What an event runs: the operation bound to its source.
using EventHandler = void (*)(System& system);

// How many typed-ahead keys the queue holds. The bound keeps a huge paste from costing
// more memory than this.
inline constexpr std::size_t TypeAheadKeys = 4096;

struct KeyboardState {
    std::deque<Key> waiting;  // keys taken from the platform and not yet read
    // The queue was full. Every key is refused until the queue is empty and the typing has
    // paused, so a paste that was cut short keeps its start whole, with no later pieces.
    bool refusing = false;
    bool burstRefused = false;  // a key has been refused since the last pause
    bool switchRequested = false;
    Key pendingSelection;  // "F" or "T": the menu key the main loop takes instead of reading one
};

enum class EventState { Off, Stopped, On };

struct EventSource {
    EventState state = EventState::Off;
    EventHandler handler = nullptr;  // bound from above; none: no event runs (F1, F6 plain keys)
    bool pending = false;            // an event waits for its handler
    bool running = false;            // the handler is at work
};

// What changed on the screen since the last frame; decides when the next one goes out.
struct FrameNews {
    bool keys = false;     // a key was read or a hot key handled: its echo goes out at once
    bool replies = false;  // a batch of replies was shown
};

// How the core takes in the open port's data. The channel sets it when it opens a port and
// clears it when it closes, so the core takes in replies without knowing the serial link.
struct SerialIntake {
    EventHandler takeIn = nullptr;             // moves the device's bytes into the queue
    platform::SerialDevice* device = nullptr;  // the open port's, which waits watch
};

struct EventCore {
    EventSource helpKey;                 // F1
    EventSource switchKey;               // F6
    std::array<EventSource, 2> receive;  // data arrived on port 1, port 2
    // While above 0, data-arrived handlers wait (a help window holds its page).
    int receiveHolds = 0;
    FrameNews sinceFrame;
    SerialIntake intake;  // none while no port is open
};

// The error handler's state (see screen/error_message.h). No event handler runs while
// atWork is set.
struct ErrorState {
    bool armed = false;
    bool atWork = false;
    int lastFileError = 0;  // the last file failure shown (52, 53, 62, 64, 75, 76)
    int errorRow = 0;       // the cursor saved while the message is shown
    int errorColumn = 0;
    bool restartNeeded = false;
    std::string activity;  // what was under way, named in an end-of-program message
};

}  // namespace core
