// The two ways a failure leaves the work in progress: a restart of the system and the end
// of the program. The error handler (screen/error_message) throws them; the start-up's
// loop (app/core) catches the restart, the entry (app/main) the fatal error. Every other
// failure travels as the system's code and is reported where it happens.
#pragma once

#include <string>

namespace core {

// Thrown by reportError to restart the system; caught around startUp.
struct Restart {};

// Thrown for a failure that ends the program: one before the handler is armed, or one
// while it is at work.
struct FatalError {
    int code = 0;
    std::string message;
};

}  // namespace core
