// The error handler: every failure of a file, serial or console operation reaches
// reportError with its code once the handler is armed. The message stands on the prompt
// line until the operator answers it, and is also a line of the session log ("! "), with
// its detail. It stands on the screen's floor, the lowest that reports a failure, so that
// the screen's own operations report to it as every floor above does; it restarts the
// system or ends the program with core/errors.h.
// Works on the error handler's state (core/core_state.h), which the event core reads to
// hold every handler while a message is up.
#pragma once

#include <string>
#include <string_view>

#include "core/errors.h"

struct System;

namespace screen {

// Names what is under way for as long as it lives, so that a failure that ends the
// program says what failed ("loading KORVEX.DAT").
class FailureContext {
public:
    FailureContext(System& system, std::string activity);
    ~FailureContext();
    FailureContext(const FailureContext&) = delete;
    FailureContext& operator=(const FailureContext&) = delete;

private:
    System& system_;
    std::string previous_;
};

// The message shown for a code: "file not found", ..., or "ERROR NUMBER " and the code.
std::string errorMessage(int code);

// Reports a failure and waits for the operator's answer, a key pressed (a requested switch
// is no answer). Returns when the work can go on with the next step; throws core::Restart
// after code 57 or a KeyQuit answer; throws core::FatalError when unarmed or already at
// work. The session log, when one is kept, gets the message with `detail`: what the
// failing step knows that the prompt line cannot hold (the device and the system's reason).
void reportError(System& system, int code, std::string_view detail = {});

}  // namespace screen
