#include "serial/channel.h"

#include <algorithm>
#include <utility>

#include "app/error_codes.h"
#include "app/errors.h"
#include "app/events.h"
#include "app/fault_codes.h"
#include "app/keyboard.h"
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

// The buffer grows once to its full size, never byte by byte.
void reserveQueue(Channel& channel) {
    if (channel.received.capacity() < ReceiveQueueReserve)
        channel.received.reserve(ReceiveQueueReserve);
}

// A receive fault outweighs an overflow: it restarts the system.
void noteFailure(Channel& channel, int code) {
    if (code != 0 && channel.failure != app::DeviceIoError) channel.failure = code;
}

// Keeps at most ReceiveQueueCapacity unread bytes: the bytes that do not fit are dropped
// and the overflow is noted.
void dropBeyondCapacity(Channel& channel) {
    if (queuedBytes(channel) <= ReceiveQueueCapacity) return;
    channel.received.resize(channel.readOffset + ReceiveQueueCapacity);
    noteFailure(channel, app::ReceiveOverflow);
}

void markArrival(System& system, int port) {
    if (port != 1 && port != 2) return;
    app::EventSource& source = system.events.receive[port - 1];
    if (source.state != app::EventState::Off) source.pending = true;
}

// A failure noted is reported now; true when there was one.
bool reportedWaitingFailure(System& system) {
    const int failure = std::exchange(system.channel.failure, 0);
    if (failure != 0) app::reportError(system, failure);
    return failure != 0;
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
    reserveQueue(channel);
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
    return static_cast<int>(queuedBytes(system.channel));
}

std::string readBytes(System& system, int count) {
    if (count <= 0) return {};
    Channel& channel = system.channel;
    if (!isOpen(channel)) {
        app::reportError(system, app::FileNotOpen);
        return {};
    }
    const auto wanted = static_cast<std::size_t>(count);
    while (!reportedWaitingFailure(system) && isOpen(channel)) {
        if (queuedBytes(channel) >= wanted) return takeQueued(channel, wanted);
        app::takeInKeys(system);  // so that a key typed meanwhile does not end every sleep
        takeInReceived(system);
        if (queuedBytes(channel) < wanted && channel.failure == 0) app::sleepUntilInput(system);
    }
    return {};
}

int takeArrived(System& system, std::string& bytes) {
    Channel& channel = system.channel;
    bytes.clear();
    bytes.swap(channel.received);
    bytes.erase(0, channel.readOffset);
    channel.readOffset = 0;
    reserveQueue(channel);
    return std::exchange(channel.failure, 0);
}

void takeInReceived(System& system) {
    Channel& channel = system.channel;
    if (!isOpen(channel)) return;
    const std::size_t before = channel.received.size();
    const int code = app::errorCodeOf(channel.device->receive(channel.received));
    bool arrived = channel.received.size() > before;
    dropBeyondCapacity(channel);
    noteFailure(channel, code);
    if (arrived || code != 0) markArrival(system, channel.portNumber);
}

}  // namespace serial
