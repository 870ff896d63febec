// The event core's records: the keyboard's queue and hot-key flags, the event
// sources, the serial intake, and the error handler's state. Plain data; the operations
// on them are in core/keyboard.h and core/events.h, and the error handler's in
// screen/error_message.h.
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

// The keys typed ahead that the queue holds, as a PC's keyboard buffer is bounded: a
// paste of megabytes costs no more memory than this.
inline constexpr std::size_t TypeAheadKeys = 4096;

struct KeyboardState {
    std::deque<Key> waiting;  // the one queue of keys taken from the platform, not yet read
    // The queue was full: every key is refused until it has been read empty and the typing
    // has paused, so that a paste cut short keeps its beginning whole, with no pieces of
    // its rest glued on.
    bool refusing = false;
    bool burstRefused = false;  // a key of the keys typed since the last pause was refused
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

// What the screen has taken in since the last frame went out, for when the next one goes.
struct FrameNews {
    bool keys = false;     // a key was read or a hot key handled: its echo goes out at once
    bool replies = false;  // a batch of replies was shown
};

// What the open port hands in: bound by the serial link when a port opens and cleared
// when it closes, as the receive display is bound to the data-arrived source, so that the
// event core takes replies in at every handling point without knowing the serial link.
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

// The error handler's (screen/error_message); the event core holds every handler while
// it is at work.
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
