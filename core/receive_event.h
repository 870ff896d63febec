// The data-arrived event of a serial port, by port number. Its state belongs to the
// number, not to one open of the port, so it survives closing and reopening the channel.
// The prompt line and the divider stop it and restart it by the current port's number.
#pragma once

#include "core/core_state.h"

struct System;

namespace core {

// Sets the state of port 1's or port 2's event; any other number changes nothing.
void receiveEvent(System& system, int port, EventState state);

}  // namespace core
