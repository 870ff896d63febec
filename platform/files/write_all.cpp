#include "platform/files/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

WriteOutcome writeAll(int descriptor, std::string_view bytes) {
    WriteOutcome outcome;
    while (outcome.written < bytes.size()) {
        const ssize_t written =
            ::write(descriptor, bytes.data() + outcome.written, bytes.size() - outcome.written);
        if (written > 0) {
            outcome.written += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that took nothing without an error is a device that has gone.
            outcome.error = written < 0 ? errno : EIO;
            break;
        }
    }
    return outcome;
}

}  // namespace platform
