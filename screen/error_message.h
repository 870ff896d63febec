// The error handler. Once it is armed, every failed file, serial or console operation
// calls reportError with its code. The message stays on the prompt line until the operator
// answers. With a session log, it is also a log line ("! ") with its detail. It lives on
// the screen floor, the lowest that reports failures, so the screen's own operations can
// report to it too. It restarts or ends the program with the exceptions of core/errors.h.
// Its state is in core/core_state.h; no event handler runs while a message is up.
#pragma once

#include <string>
#include <string_view>

#include "core/errors.h"

struct System;

namespace screen {

// Names the work under way while it lives, so a failure that ends the program says what
// failed ("loading KORVEX.DAT").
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

// Shows the failure and waits for the operator to press a key (a requested switch is not
// an answer). Returns when the work can go on with its next step. Throws core::Restart
// after code 57 or a KeyQuit answer, and core::FatalError when not armed or already at
// work. The session log, if kept, gets the message and `detail`: what the prompt line has
// no room for, such as the device and the system's reason.
void reportError(System& system, int code, std::string_view detail = {});

}  // namespace screen
