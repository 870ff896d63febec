#include "platform/files/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

struct Pipe {
    Pipe() { EXPECT_EQ(pipe(ends), 0); }
    ~Pipe() {
        for (int end : ends)
            if (end >= 0) close(end);
    }
    int ends[2] = {-1, -1};
};

// The outcome names how far the bytes went and why the rest did not: all of them into a
// pipe with room, as much as fits into a full non-blocking one (EAGAIN), none into a pipe
// nobody reads (EPIPE).
TEST(WriteAll, WritesUntilAllAreGoneOrSaysHowFarTheyWentAndWhy) {
    const auto previous = signal(SIGPIPE, SIG_IGN);
    {
        Pipe pipe;
        const platform::WriteOutcome outcome = platform::writeAll(pipe.ends[1], "MOVE 1\r");
        EXPECT_EQ(outcome.written, 7u);
        EXPECT_EQ(outcome.error, 0);
    }
    {
        Pipe pipe;
        fcntl(pipe.ends[1], F_SETFL, O_NONBLOCK);
        const int room = fcntl(pipe.ends[1], F_GETPIPE_SZ);
        const std::string bytes(static_cast<std::size_t>(room) + 100, 'x');
        const platform::WriteOutcome outcome = platform::writeAll(pipe.ends[1], bytes);
        EXPECT_EQ(outcome.written, static_cast<std::size_t>(room));
        EXPECT_EQ(outcome.error, EAGAIN);
    }
    {
        Pipe pipe;
        close(pipe.ends[0]);
        pipe.ends[0] = -1;
        const platform::WriteOutcome outcome = platform::writeAll(pipe.ends[1], "MOVE 1\r");
        EXPECT_EQ(outcome.written, 0u);
        EXPECT_EQ(outcome.error, EPIPE);
    }
    signal(SIGPIPE, previous);
}

}  // namespace
