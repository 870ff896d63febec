// The check that a program gave its terminal back as it found it: line editing, echo,
// signals from keys, the main screen, a visible cursor and plain attributes.
#pragma once

#include "tests/e2e/terminal_session.h"

namespace e2e {

void expectTerminalGivenBack(TerminalSession& session);
// The line discipline's modes alone, for a terminal that took none of the program's last
// output: line editing, echo, signals from keys, CR as the end of a line.
void expectModesGivenBack(const TerminalSession& session);

}  // namespace e2e
