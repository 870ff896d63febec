#include "serial/channel.h"

#include <algorithm>
#include <utility>

#include "app/error_codes.h"
#include "app/errors.h"
#include "app/fault_codes.h"
#include "app/events.h"
#include "app/system.h"
#include "serial/open_string.h"

namespace serial {

namespace {


bool isOpen(const Channel& channel) {
    return channel.device != nullptr;
}

std::size_t queuedBytes(const Channel& channel) {
    return channel.received.size() - channel.readOffset;
}

// Takes up to `count` bytes off the front of the queue. The read part is cut away only
// when it is at least half the queue, so that taking the queue byte by byte stays linear.
std::string takeQueued(Channel& channel, std::size_t count) {
    count = std::min(count, queuedBytes(channel));
    std::string bytes = channel.received.substr(channel.readOffset, count);
    channel.readOffset += count;
    if (channel.readOffset == channel.received.size()) {
        channel.received.clear();
        channel.readOffset = 0;
    } else if (channel.readOffset * 2 >= channel.received.size()) {
        channel.received.erase(0, channel.readOffset);
        channel.readOffset = 0;
    }
    return bytes;
}

// Keeps at most ReceiveQueueCapacity unread bytes: the bytes that do not fit are dropped
// and the overflow is noted for the next readBytes.
void dropBeyondCapacity(Channel& channel) {
    if (queuedBytes(channel) <= ReceiveQueueCapacity) return;
    channel.received.resize(channel.readOffset + ReceiveQueueCapacity);
    channel.overflowed = true;
}

void markArrival(System& system, int port) {
    if (port != 1 && port != 2) return;
    app::EventSource& source = system.events.receive[port - 1];
    if (source.state != app::EventState::Off) source.pending = true;
}

// A fault or an overflow waiting to be reported is reported now; true when there was one.
bool reportedWaitingFailure(System& system) {
    Channel& channel = system.channel;
    if (channel.faultPending != 0) {
        app::reportError(system, std::exchange(channel.faultPending, 0));
        return true;
    }
    if (channel.overflowed) {
        channel.overflowed = false;
        app::reportError(system, app::ReceiveOverflow);
        return true;
    }
    return false;
}

}  // namespace

void openPort(System& system, std::string_view openString) {
    platform::SerialSettings settings;
    if (!parseOpenString(openString, settings)) {
        app::reportError(system, app::IllegalFileName);
        return;
    }
    closePort(system);
    std::unique_ptr<platform::SerialDevice> device;
    int code = app::errorCodeOf(system.platform.openSerial(settings, device));
    if (code == 0 && device == nullptr) code = app::PortNotPresent;
    if (code != 0) {
        app::reportError(system, code);
        return;
    }
    Channel& channel = system.channel;
    channel = Channel{};
    channel.device = std::move(device);
    channel.settings = settings;
    channel.portNumber = settings.portNumber;
}

void closePort(System& system) {
    Channel& channel = system.channel;
    if (!isOpen(channel)) return;
    channel.device->drain(channel.settings.ctsTimeoutMs, channel.settings.dsrTimeoutMs);
    channel = Channel{};  // closing the device drops DTR and RTS
}

void sendText(System& system, std::string_view text) {
    Channel& channel = system.channel;
    if (!isOpen(channel)) {
        app::reportError(system, app::FileNotOpen);
        return;
    }
    const platform::SerialStatus status =
        channel.device->send(text, channel.settings.ctsTimeoutMs, channel.settings.dsrTimeoutMs);
    if (!status.ok()) app::reportError(system, app::errorCodeOf(status));
}

void sendLine(System& system, std::string_view text) {
    std::string line(text);
    line.push_back('\r');
    sendText(system, line);
}

int pendingCount(System& system) {
    const Channel& channel = system.channel;
    bool failureWaiting = channel.faultPending != 0 || channel.overflowed;
    return static_cast<int>(queuedBytes(channel)) + (failureWaiting ? 1 : 0);
}

std::string readBytes(System& system, int count) {
    if (count <= 0) return {};
    if (!isOpen(system.channel)) {
        app::reportError(system, app::FileNotOpen);
        return {};
    }
    // Bytes not yet arrived are waited for; a fault ends the wait.
    for (;;) {
        if (reportedWaitingFailure(system)) return {};
        if (!isOpen(system.channel)) return {};
        if (queuedBytes(system.channel) >= static_cast<std::size_t>(count)) break;
        app::handleEvents(system);
        if (queuedBytes(system.channel) >= static_cast<std::size_t>(count)) continue;
        if (system.channel.faultPending != 0 || !isOpen(system.channel)) continue;
        app::waitForInput(system);
    }
    return takeQueued(system.channel, static_cast<std::size_t>(count));
}

void takeInReceived(System& system) {
    Channel& channel = system.channel;
    if (!isOpen(channel)) return;
    const std::size_t before = channel.received.size();
    const int code = app::errorCodeOf(channel.device->receive(channel.received));
    bool arrived = channel.received.size() > before;
    dropBeyondCapacity(channel);
    if (code != 0 && channel.faultPending == 0) channel.faultPending = code;
    if (arrived || code != 0) markArrival(system, channel.portNumber);
}

}  // namespace serial
