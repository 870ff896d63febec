// How much CPU time the real program uses, read from /proc: an idle program sleeps.
#pragma once

#include "tests/e2e/terminal_session.h"

namespace e2e {

// The CPU time the process has used so far, in clock ticks (user and system).
long cpuTicks(int pid);

// How much CPU time the program uses while it waits for the operator, over 1.5 s.
long ticksWhileWaiting(TerminalSession& session);

}  // namespace e2e
