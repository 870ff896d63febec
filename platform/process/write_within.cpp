/*
 * Alternates non-blocking writes with poll() waits for room, each given only the time left until
 * one deadline set at the start, so slow progress does not extend the total.
 */
#include "platform/process/write_within.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/files/write_all.h"

namespace platform {

namespace {

// Non-blocking for as long as it lives, so that a write takes only what fits.
class NonBlocking {
public:
    explicit NonBlocking(int descriptor)
        : descriptor_(descriptor), flags_(fcntl(descriptor, F_GETFL)) {
        if (flags_ >= 0 && (flags_ & O_NONBLOCK) == 0)
            fcntl(descriptor_, F_SETFL, flags_ | O_NONBLOCK);
    }
    ~NonBlocking() {
        // flags_ still holds the flags from before, so the same test tells whether the constructor
        // tried to change them.
        if (flags_ >= 0 && (flags_ & O_NONBLOCK) == 0) fcntl(descriptor_, F_SETFL, flags_);
    }
    NonBlocking(const NonBlocking&) = delete;
    NonBlocking& operator=(const NonBlocking&) = delete;

private:
    int descriptor_;
    int flags_;
};

}  // namespace

bool writeWithin(int descriptor, std::string_view bytes, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    if (descriptor < 0) return bytes.empty();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    NonBlocking nonBlocking(descriptor);
    for (;;) {
        const WriteOutcome outcome = writeAll(descriptor, bytes);
        if (outcome.error == 0) break;
        bytes.remove_prefix(outcome.written);
        if (outcome.error != EAGAIN) return false;
        // Rounded up: with 0.4 ms left, poll() gets 1, not a 0 that would spin until the deadline.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{descriptor, POLLOUT, 0};
        // A time-out or EINTR goes round again: one more write is tried before the deadline is
        // checked.
        if (poll(&entry, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    }
    return true;
}

}  // namespace platform
