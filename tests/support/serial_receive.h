// Receiving from a real serial device in a test, without spinning: poll() on its
// descriptor between receives.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace support {

// Receives into `received` until it holds `count` bytes, a fault came, or nothing came
// for `patienceMs`. Returns the receive's fault code, 57 when the device has nothing left
// to wait on (it has gone away), or 0.
int receiveAtLeast(platform::SerialDevice& device, std::size_t count, std::string& received,
                   int patienceMs);

}  // namespace support
