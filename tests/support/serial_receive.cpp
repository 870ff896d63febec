/*
 * Alternates between waiting on the device's descriptor and receiving, until enough bytes have
 * gathered.
 */
#include "tests/support/serial_receive.h"

#include <poll.h>

#include "core/error_codes.h"
#include "core/fault_codes.h"

namespace support {

int receiveAtLeast(platform::SerialDevice& device, std::size_t count, std::string& received,
                   int patienceMs) {
    while (received.size() < count) {
        if (device.waitDescriptor() < 0) return core::DeviceIoError;
        pollfd ready{device.waitDescriptor(), POLLIN, 0};
        // The patience starts afresh on each pass. A timeout returns 0 as success does, so callers
        // check the size of `received`.
        if (poll(&ready, 1, patienceMs) <= 0) return 0;
        if (int code = core::errorCodeOf(device.receive(received)); code != 0) return code;
    }
    return 0;
}

}  // namespace support
