#include "core/keyboard.h"

#include "core/events.h"
#include "core/system.h"

namespace core {

namespace {

// A hot key that is on is taken out of the input and marked pending.
bool takenAsHotKey(EventSource& hotKey, std::string_view key, std::string_view hotKeyText) {
    if (key != hotKeyText || hotKey.handler == nullptr || hotKey.state != EventState::On)
        return false;
    hotKey.pending = true;
    return true;
}

void upperCaseLetters(Key& key) {
    if (isExtended(key)) return;
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

// Letters upper-cased, Esc as KeyQuit.
Key asReadKey(Key key) {
    upperCaseLetters(key);
    if (key == KeyEscape) return Key(KeyQuit);
    return key;
}

}  // namespace

void takeInKeys(System& system) {
    KeyboardState& keyboard = system.keyboard;
    // A pause in the typing ends a burst: what comes after it is typed anew.
    if (system.platform.typingPaused()) {
        keyboard.burstRefused = false;
        if (keyboard.waiting.empty()) keyboard.refusing = false;
    }
    bool refused = false;
    system.platform.takeKeys([&](Key key) {
        if (key.empty()) {  // a character the PC has no code for
            refused = true;
            return;
        }
        if (takenAsHotKey(system.events.helpKey, key, KeyF1)) return;
        if (takenAsHotKey(system.events.switchKey, key, KeyF6)) return;
        if (keyboard.waiting.size() >= TypeAheadKeys) keyboard.refusing = true;
        if (keyboard.refusing) {
            refused = true;
            return;
        }
        keyboard.waiting.push_back(std::move(key));
    });
    // One beep for a burst of refused keys, however long: a paste cut short rings once.
    if (refused && !keyboard.burstRefused) system.console.beep();
    if (refused) keyboard.burstRefused = true;
}

Key pollKey(System& system) {
    auto& waiting = system.keyboard.waiting;
    // Queued keys come first. The keyboard is asked only when the queue is empty: more may
    // have come while a handler ran, such as a batch of replies.
    if (waiting.empty()) takeInKeys(system);
    if (waiting.empty()) return {};
    Key key = std::move(waiting.front());
    waiting.pop_front();
    noteKeyRead(system);
    return key;
}

Key readKey(System& system) {
    for (;;) {
        handleEvents(system);
        Key key = pollKey(system);
        // A key taken in the same round as a requested switch is dropped.
        if (system.keyboard.switchRequested) return Key(KeyQuit);
        if (!key.empty()) return asReadKey(std::move(key));
        waitForInput(system);
    }
}

Key readAnswerKey(System& system) {
    return asReadKey(waitForKey(system));
}

Key waitForKey(System& system) {
    for (;;) {
        handleEvents(system);
        Key key = pollKey(system);
        if (!key.empty()) return key;
        waitForInput(system);
    }
}

void onSwitchKey(System& system) {
    setEventState(system.events.switchKey, EventState::Off);
    switch (system.currentPage) {
        case screen::TerminalPage:
            system.keyboard.switchRequested = true;
            system.keyboard.pendingSelection = "F";
            break;
        case screen::FilePage:
            system.keyboard.switchRequested = true;
            system.keyboard.pendingSelection = "T";
            break;
        default: break;
    }
    setEventState(system.events.switchKey, EventState::On);
}

}  // namespace core
