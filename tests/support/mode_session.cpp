/*
 * Builds a system on the fake platform and leaves its port as the modes expect to find it; run()
 * then turns the exception that ends a script into a plain result.
 */
#include "tests/support/mode_session.h"

#include "app/core.h"
#include "core/receive_event.h"
#include "serial/channel.h"
#include "serial/receive_display.h"

namespace support {

namespace {

inline constexpr char OpenString[] = "COM2:1200,N,8,1,CS30000,DS30000";

}  // namespace

ModeSession::ModeSession() {
    app::initialiseSystem(system);
    openChannel();
}

void ModeSession::openChannel() {
    // As a confirmed port set-up leaves it: COM2 open, the receive display attached.
    serial::PortState& port = system.port;
    port.openString = OpenString;
    port.comNumber = 2;
    port.portOpened = true;
    serial::openPort(system, OpenString);
    core::receiveEvent(system, port.comNumber, core::EventState::On);
    system.events.receive[port.comNumber - 1].handler = serial::displayReceived;
    // Comes last, so that bytes sent while opening don't count as the activity's.
    platform.controller.wire.clear();
}

bool ModeSession::run(const std::function<void(System&)>& activity) {
    try {
        activity(system);
        return true;
    } catch (const ScriptEnded&) {
        // Only the script's end is caught; other exceptions pass through to the test.
        return false;
    }
}

std::string ModeSession::row(int page, int number) const {
    return trimmedRow(system.console, page, number);
}

}  // namespace support
