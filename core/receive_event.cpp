/*
 * Maps the one-based port number to a zero-based slot: port 2 sets receive[1].
 */
#include "core/receive_event.h"

#include "core/events.h"
#include "core/system.h"

namespace core {

void receiveEvent(System& system, int port, EventState state) {
    if (port == 1 || port == 2) setEventState(system.events.receive[port - 1], state);
}

}  // namespace core
