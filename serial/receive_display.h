// Shows what the controller sends in the pane right of the divider.
#pragma once

struct System;

namespace serial {

// The data-arrived handler. The port dialog binds it to the port's event.
void displayReceived(System& system);

}  // namespace serial
