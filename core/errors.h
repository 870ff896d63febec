// The error handler: every failure of a file, serial or console operation reaches
// reportError with its code once the handler is armed. Each message shown is also a line
// of the session log ("! "), with its detail.
#pragma once

#include <string>
#include <string_view>

struct System;

namespace core {

// Thrown by reportError to restart the system; caught around startUp.
struct Restart {};

// Thrown for a failure that ends the program: one before the handler is armed, or one
// while it is at work.
struct FatalError {
    int code = 0;
    std::string message;
};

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
// is no answer). Returns when the work can go on with the next step; throws Restart after
// code 57 or a KeyQuit answer; throws FatalError when unarmed or already at work. The
// session log, when one is kept, gets the message with `detail`: what the failing step
// knows that the prompt line cannot hold (the device and the system's reason).
void reportError(System& system, int code, std::string_view detail = {});

}  // namespace core
