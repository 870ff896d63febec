// The check that a program gave its terminal back as it found it: line editing, echo,
// signals from keys, the main screen, a visible cursor and plain attributes.
#pragma once

#include "tests/e2e/terminal_session.h"

namespace e2e {

void expectTerminalGivenBack(TerminalSession& session);

}  // namespace e2e
