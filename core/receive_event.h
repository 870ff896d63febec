// The data-arrived event of a serial port, by the port's number. The state belongs to
// the number, not to an open of the port: it outlives closing and reopening the channel,
// and the prompt line and the divider stop it and turn it on again by the number of the
// port in force.
#pragma once

#include "core/core_state.h"

struct System;

namespace core {

// The data-arrived event of port 1 or 2; other port numbers change nothing.
void receiveEvent(System& system, int port, EventState state);

}  // namespace core
