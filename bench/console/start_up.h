// Bringing each program to where it is measured: the console through its start-up
// screens as an operator passes them, a peer until it holds the line open.
#pragma once

#include <string>

#include "bench/console/session.h"

namespace bench {

// A screen that did not come in time; what the terminal showed is in the message.
struct ScreenMissing : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The port dialog's answers as offered, the power-up and the start-up wait, up to the
// main menu.
void passConsoleStartUp(Session& session);

// From the main menu into terminal mode, where Enter sends a lone CR.
void enterTerminalMode(Session& session);

// From the main menu into file mode, with `name` (in the run's directory) opened and
// its first line shown.
void openInFileMode(Session& session, const std::string& name);

// Until the program holds the line's device open and has drawn nothing for a moment.
void awaitPortOpen(Session& session);

}  // namespace bench
