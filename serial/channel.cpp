#include "serial/channel.h"

#include <utility>

#include "core/error_codes.h"
#include "core/events.h"
#include "core/fault_codes.h"
#include "core/system.h"
#include "screen/error_message.h"
#include "serial/line_log.h"
#include "serial/open_string.h"

namespace serial {

namespace {

bool isOpen(const Channel& channel) {
    return channel.device != nullptr;
}

// The buffer grows once to its full size, never byte by byte.
void reserveQueue(Channel& channel) {
    if (channel.received.capacity() < ReceiveQueueReserve)
        channel.received.reserve(ReceiveQueueReserve);
}

// A receive fault outweighs an overflow, since it restarts the system. Returns true when
// `code` is now the noted failure.
bool noteFailure(Channel& channel, int code) {
    // Apart from DeviceIoError, a newer code replaces the older one. Callers change the detail
    // text only on true, so code and text stay matched.
    if (code == 0 || channel.failure == core::DeviceIoError) return false;
    channel.failure = code;
    return true;
}

// Keeps at most ReceiveQueueCapacity unread bytes and drops the rest. Returns true when it
// dropped some.
bool dropBeyondCapacity(Channel& channel) {
    if (channel.received.size() <= ReceiveQueueCapacity) return false;
    // Cutting the end keeps the oldest bytes in order and loses the newest.
    channel.received.resize(ReceiveQueueCapacity);
    return true;
}

void markArrival(System& system, int port) {
    if (port != 1 && port != 2) return;
    core::EventSource& source = system.events.receive[port - 1];
    // A stopped event still remembers the arrival; one that is off does not.
    if (source.state != core::EventState::Off) source.pending = true;
}

}  // namespace

void openPort(System& system, std::string_view openString) {
    platform::SerialSettings settings;
    if (!parseOpenString(openString, settings)) {
        screen::reportError(system, core::IllegalFileName);
        return;
    }
    closePort(system);
    std::unique_ptr<platform::SerialDevice> device;
    platform::SerialStatus status = system.platform.openSerial(settings, device);
    if (status.ok() && device == nullptr) status = {platform::SerialFault::PortMissing, 0};
    if (const int code = core::errorCodeOf(status); code != 0) {
        screen::reportError(
            system, code,
            portFailureDetail(system, PortStep::Opening, settings.portNumber, settings, status));
        return;
    }
    Channel& channel = system.channel;
    channel = Channel{};
    channel.device = std::move(device);
    channel.settings = settings;
    channel.portNumber = settings.portNumber;
    reserveQueue(channel);
    system.events.intake = {takeInReceived, channel.device.get()};
    logPortOpened(system, settings);
}

void closePort(System& system) {
    Channel& channel = system.channel;
    if (!isOpen(channel)) return;
    channel.device->drain(channel.settings.ctsTimeoutMs, channel.settings.dsrTimeoutMs);
    const int portNumber = channel.portNumber;
    system.events.intake = {};
    channel = Channel{};  // closing the device drops DTR and RTS
    logPortClosed(system, portNumber);
}

void sendText(System& system, std::string_view text) {
    Channel& channel = system.channel;
    if (!isOpen(channel)) {
        screen::reportError(system, core::FileNotOpen, unsentDetail(system, text));
        return;
    }
    logSent(system, text);
    const platform::SerialStatus status =
        channel.device->send(text, channel.settings.ctsTimeoutMs, channel.settings.dsrTimeoutMs);
    // A send that failed part way (the line stopped taking bytes, the program was asked to
    // end) left part of the instruction on the wire: the log names it. Asked to end, the
    // last words on stderr name it too.
    if (!status.ok() && status.bytesOut > 0 && status.bytesOut < text.size()) {
        const std::string cut = cutText(text, status.bytesOut);
        logCut(system, cut);
        if (status.fault == platform::SerialFault::Abandoned) system.port.cutNotice = cut;
    }
    if (!status.ok()) {
        screen::reportError(system, core::errorCodeOf(status),
                            portFailureDetail(system, PortStep::Sending, channel.portNumber,
                                              channel.settings, status));
    }
}

void sendLine(System& system, std::string_view text) {
    std::string line(text);
    line.push_back('\r');
    sendText(system, line);
}

int takeArrived(System& system, std::string& bytes) {
    Channel& channel = system.channel;
    bytes.clear();
    // The caller's emptied string becomes the new queue, so its capacity has to be checked again.
    bytes.swap(channel.received);
    reserveQueue(channel);
    // The code is handed over once: the next call returns 0 unless another failure was noted. The
    // detail text stays behind for reportArrivedFailure.
    return std::exchange(channel.failure, 0);
}

void reportArrivedFailure(System& system, int code) {
    screen::reportError(system, code, std::exchange(system.channel.failureDetail, {}));
}

void takeInReceived(System& system) {
    Channel& channel = system.channel;
    if (!isOpen(channel)) return;
    const std::size_t before = channel.received.size();
    const platform::SerialStatus status = channel.device->receive(channel.received);
    // The log has every byte that came, also those that the queue cannot hold.
    logReceived(system, std::string_view(channel.received).substr(before));
    const int code = core::errorCodeOf(status);
    // Measured before the cut, so bytes that came to a full queue and were all dropped still count
    // as an arrival.
    bool arrived = channel.received.size() > before;
    if (dropBeyondCapacity(channel) && noteFailure(channel, core::ReceiveOverflow))
        channel.failureDetail = overflowDetail(system);
    // Noted after the overflow, so a fault from the same receive call replaces it, detail text
    // included.
    if (noteFailure(channel, code)) {
        channel.failureDetail = portFailureDetail(system, PortStep::Receiving, channel.portNumber,
                                                  channel.settings, status);
    }
    // A failure without any bytes marks the event too, or nothing would prompt the handler to
    // collect it.
    if (arrived || code != 0) markArrival(system, channel.portNumber);
}

}  // namespace serial
