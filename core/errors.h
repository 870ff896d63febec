// The two exceptions of the system: a restart, and the end of the program. The error
// handler (screen/error_message.h) throws them. The start-up loop (app/core.h) catches the
// restart; the entry (app/main.cpp) catches the fatal error. Every other failure is an
// error code, reported where it happens.
#pragma once

#include <string>

namespace core {

// Thrown by reportError to restart the system; caught around startUp.
struct Restart {};

// Ends the program: a failure before the error handler is armed, or while it is at work.
struct FatalError {
    int code = 0;
    std::string message;
};

}  // namespace core
