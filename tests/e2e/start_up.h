// The real program's start-up as an operator passes it: the port dialog's first question,
// every answer as offered, up to the main menu.
#pragma once

#include <string_view>

#include "tests/e2e/terminal_session.h"

namespace e2e {

// Where the start-up's port dialog asks its first question: below its three empty lines.
inline constexpr int PortQuestionRow = 4;
inline constexpr std::string_view PortQuestion = " ENTER COM PORT #   (or just <Enter> for COM2:)";

bool rowStartsWith(const TerminalSession& session, int row, std::string_view text);

// The port dialog answered as offered, confirmed and powered up, up to the port's open;
// a screen that does not come is a fatal test failure.
void confirmThePortDialog(TerminalSession& session);

// That, and the start-up wait, up to the menu bar.
void passStartUp(TerminalSession& session);

// From the main menu, Esc and Esc again at the quit prompt, typed as by hand: the prompt
// is awaited between them, since ESC ESC in one burst is Alt-Esc.
void quitFromTheMenu(TerminalSession& session);

}  // namespace e2e
