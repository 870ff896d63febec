/*
 * Runs the line in one poll() loop, between the signal pipe, the pseudo-terminal and the
 * controller. Received bytes are logged and given to the controller, and its answers join
 * outgoing_, of which the first sentUpTo_ bytes are already written. A hang-up asked for by an
 * exchange waits in hangUpAsked_ until the program has read its answer or the wait is over; one
 * asked for by signal happens at once. Either ends the run or brings a fresh line.
 */
#include "tools/controller_sim/simulator.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {

// A hang-up waits until the program has read what was sent to it, at most this long.
inline constexpr auto LongestReadWait = std::chrono::milliseconds(2000);
// The kernel hands written bytes on a moment later; they count as unread until then.
inline constexpr auto HandOverTime = std::chrono::milliseconds(20);
// Nothing wakes poll() when the program reads its bytes, so a waiting hang-up is checked again at
// this interval.
inline constexpr int HangUpPollMs = 10;

}  // namespace

Simulator::Simulator(const Options& options, PtyLine& line, int signalFd, int logFd)
    : options_(options), line_(line), signalFd_(signalFd), logFd_(logFd), controller_(options) {}

void Simulator::show(const std::string& text) const {
    if (options_.quiet) return;
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int Simulator::run() {
    show("korvex-sim: " + line_.linkName() + " -> " + line_.slavePath() +
         " (Ctrl-C ends; --help lists the options)");
    while (!ending_) {
        if (hangUpAsked_ && readyToHangUp()) {
            hangUp();
            // Back to the loop's condition: without --reconnect the master is closed now and must
            // not be polled.
            continue;
        }
        pollfd waits[2] = {{signalFd_, POLLIN, 0}, {line_.master(), POLLIN, 0}};
        if (sentUpTo_ < outgoing_.size()) waits[1].events |= POLLOUT;
        // After EINTR the revents are still the zeros set above, so the tests below do nothing and
        // the loop polls again.
        if (poll(waits, 2, hangUpAsked_ ? HangUpPollMs : -1) < 0 && errno != EINTR) {
            std::perror("korvex-sim: poll");
            return 1;
        }
        if (waits[0].revents != 0) takeSignals();
        // The signal may have closed the master, so leave before it is read or written.
        if (ending_) break;
        if ((waits[1].revents & POLLIN) != 0) takeReceived();
        if ((waits[1].revents & POLLOUT) != 0) sendQueued();
        // Bytes that can still be read are taken first; the failure is reported once none are
        // left.
        if ((waits[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 &&
            (waits[1].revents & POLLIN) == 0) {
            std::fputs("korvex-sim: the line failed\n", stderr);
            return 1;
        }
    }
    return status_;
}

void Simulator::takeReceived() {
    char buffer[4096];
    for (;;) {
        ssize_t count = ::read(line_.master(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        // The master does not block, so this is also the way out once everything waiting has been
        // read.
        if (count <= 0) return;
        std::string_view bytes(buffer, static_cast<std::size_t>(count));
        if (logFd_ >= 0 && ::write(logFd_, bytes.data(), bytes.size()) < 0)
            std::perror("korvex-sim: writing the log");
        for (const Exchange& exchange : controller_.receive(bytes)) answer(exchange);
    }
}

void Simulator::answer(const Exchange& exchange) {
    show("<< " + visible(exchange.instruction));
    if (hangUpAsked_) return;  // the line is about to go: nothing more is answered
    for (const std::string& shown : exchange.shown) show(">> " + shown);
    outgoing_ += exchange.answer;
    // Written at once; poll() is asked for POLLOUT only when something is left over.
    sendQueued();
    if (exchange.hangUp) {
        hangUpAsked_ = true;
        askedAt_ = Clock::now();
    }
}

void Simulator::sendQueued() {
    while (sentUpTo_ < outgoing_.size()) {
        ssize_t count =
            ::write(line_.master(), outgoing_.data() + sentUpTo_, outgoing_.size() - sentUpTo_);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;  // full: poll() says when it takes more
        sentUpTo_ += static_cast<std::size_t>(count);
        lastWrite_ = Clock::now();
    }
    if (sentUpTo_ == outgoing_.size()) {
        outgoing_.clear();
        sentUpTo_ = 0;
    }
}

void Simulator::takeSignals() {
    unsigned char signal = 0;
    // Each byte is one signal number, and the pipe does not block, so the loop ends when it is
    // empty.
    while (::read(signalFd_, &signal, 1) == 1) {
        if (signal == SIGUSR1) {
            hangUp();
        } else {
            ending_ = true;
        }
    }
}

bool Simulator::readyToHangUp() const {
    if (sentUpTo_ < outgoing_.size()) return false;
    Clock::time_point now = Clock::now();
    if (now - askedAt_ >= LongestReadWait) return true;
    // Zero unread bytes prove nothing just after a write: 5 ms after it they may still be on their
    // way, from 20 ms on the count is believed.
    return now - lastWrite_ >= HandOverTime && line_.unreadBySlave() == 0;
}

void Simulator::hangUp() {
    hangUpAsked_ = false;
    // Unsent bytes belong to the old line and must not open the new one. The controller is left as
    // it is, so the count runs on over a reconnect and --hangup-after 2 acts once.
    outgoing_.clear();
    sentUpTo_ = 0;
    line_.hangUp();
    show("-- hung up");
    if (!options_.reconnect) {
        ending_ = true;
        return;
    }
    line_.reconnect();
    show("-- reconnected: " + line_.linkName() + " -> " + line_.slavePath());
}

}  // namespace sim
