/*
 * Sets the receive event state of port 1 or 2, ignoring other port numbers.
 */
#include "app/events.h"
#include "app/system.h"
#include "serial/channel.h"

namespace serial {

void receiveEvent(System& system, int port, app::EventState state) {
    if (port == 1 || port == 2) app::setEventState(system.events.receive[port - 1], state);
}

}  // namespace serial
