// Shows what the controller sends in the pane right of the divider.
#pragma once

#include <array>
#include <string>

#include "screen/layout.h"

struct System;

namespace serial {

struct ReceiveState {
    std::array<screen::CursorPosition, 3> receiveCursor{};  // terminal, file, menu page
    std::string receivedText;
};

// The data-arrived handler.
void displayReceived(System& system);

}  // namespace serial
