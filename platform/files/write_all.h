// The one loop that writes a run of bytes to a descriptor. It writes on until every byte
// has gone, tries again after a signal, and stops at the first write that takes nothing.
// What to do then (wait for room, give up, cut) is the caller's. It calls only write(2),
// so a signal handler may use it.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

struct WriteOutcome {
    std::size_t written = 0;  // the bytes that went, from the front
    int error = 0;            // 0 when all went; else the errno (EAGAIN: full; EIO: took none)
};

// Writes the bytes until all are written or a write fails or takes nothing.
WriteOutcome writeAll(int descriptor, std::string_view bytes);

}  // namespace platform
