#include "bench/console/session.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace bench {

namespace {

std::vector<std::string> commandLine(const Contender& contender, const std::string& link) {
    std::vector<std::string> arguments;
    for (std::string argument : contender.command) {
        for (std::size_t at = argument.find("{PORT}"); at != std::string::npos;
             at = argument.find("{PORT}", at + link.size())) {
            argument.replace(at, 6, link);
        }
        arguments.push_back(argument);
    }
    return arguments;
}

timespec timeoutUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
    if (left < 0ns) left = 0ns;
    return timespec{static_cast<time_t>(left.count() / 1'000'000'000),
                    static_cast<long>(left.count() % 1'000'000'000)};
}

}  // namespace

Session::Session(const Contender& contender, const std::string& settings)
    : isConsole_(contender.isConsole) {
    port_ = std::make_unique<PortLine>(directory_.path, contender.linkName);
    if (!settings.empty()) {
        std::ofstream file(directory_.path + "/KORVEX.DAT", std::ios::binary);
        file << settings;
        if (!file.flush()) throw std::runtime_error("cannot write KORVEX.DAT for the run");
    }
    std::vector<std::string> arguments = commandLine(contender, port_->linkPath());
    std::string directory = directory_.path;
    // In the forked child: the directory as working directory and as HOME, so that no
    // configuration of the user's is read.
    auto run = [arguments, directory]() -> int {
        if (chdir(directory.c_str()) != 0) return 126;
        setenv("HOME", directory.c_str(), 1);
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        return 127;
    };
    started_ = Clock::now();
    lastOutput_ = lastWire_ = started_;
    terminal_ = std::make_unique<e2e::TerminalSession>(run, ScreenRows, ScreenColumns);
}

Session::~Session() {
    if (terminal_) {
        // A profiler or tracer wrapped around the console writes its findings only when
        // the console ends of itself.
        if (isConsole_) quitConsole();
        if (!isConsole_ || terminal_->waitForExit() < 0) {
            terminal_->signal(SIGTERM);
            terminal_->waitForExit();
        }
        terminal_.reset();  // kills what did not end
    }
    port_.reset();
}

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvex-bench.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory");
    path = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// Esc back to the main menu, Esc for the question whether to quit, Esc to confirm; each
// after the Esc timer, so that no two are read as one key.
void Session::quitConsole() {
    try {
        for (int key = 0; key < 3; ++key) {
            terminal_->type("\x1b");
            serviceFor(200ms);
        }
    } catch (const ProgramEnded&) {
    }
}

// What the terminal session read in its own waits (for a screen) is in its `output`.
std::uint64_t Session::terminalBytes() const {
    return countedBytes_ + terminal_->output.size();
}

void Session::collectOwnReads() {
    countedBytes_ += terminal_->output.size();
    terminal_->output.clear();
}

std::string Session::showScreen(Screen mode) {
    collectOwnReads();
    if (!unseen_.empty()) terminal_->takeOutput(unseen_);
    terminal_->output.clear();
    screen_ = mode;
    return std::exchange(unseen_, {});
}

// Reads what the program drew, a bounded number of times, so that the line is not
// starved.
void Session::readTerminal() {
    collectOwnReads();
    char bytes[65536];
    for (int round = 0; round < 4; ++round) {
        pollfd entry{terminal_->outputDescriptor(), POLLIN, 0};
        if (round > 0 && poll(&entry, 1, 0) <= 0) break;
        ssize_t count = read(terminal_->outputDescriptor(), bytes, sizeof bytes);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) throw ProgramEnded("the program ended");
        const std::string_view drawn(bytes, static_cast<std::size_t>(count));
        countedBytes_ += drawn.size();
        lastOutput_ = Clock::now();
        if (!firstOutput_) firstOutput_ = lastOutput_;
        if (screen_ == Screen::Live) {
            terminal_->takeOutput(drawn);
            terminal_->output.clear();  // the emulator keeps the picture
        } else if (screen_ == Screen::Deferred) {
            unseen_.append(drawn);
        }
    }
}

bool Session::service(Clock::time_point deadline, bool wantToSend) {
    pollfd entries[2] = {
        {terminal_->outputDescriptor(), POLLIN, 0},
        {port_->descriptor(), static_cast<short>(POLLIN | (wantToSend ? POLLOUT : 0)), 0},
    };
    timespec timeout = timeoutUntil(deadline);
    if (ppoll(entries, 2, &timeout, nullptr) <= 0) return false;
    if (entries[0].revents != 0) readTerminal();
    if ((entries[1].revents & POLLIN) != 0 && port_->takeReceived(wire) > 0)
        lastWire_ = Clock::now();
    return (entries[1].revents & POLLOUT) != 0;
}

void Session::serviceFor(Clock::duration duration) {
    const Clock::time_point deadline = Clock::now() + duration;
    while (Clock::now() < deadline) service(deadline);
}

bool Session::serviceUntil(const std::function<bool()>& done, Clock::duration patience) {
    const Clock::time_point deadline = Clock::now() + patience;
    while (!done()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        // `done` may look at more than the two sides (the process's open files): a slice.
        service(std::min(deadline, now + 10ms));
    }
    return true;
}

bool Session::awaitSettled(Clock::duration quiet, Clock::duration patience) {
    const Clock::time_point deadline = Clock::now() + patience;
    const Clock::time_point from = Clock::now();
    for (;;) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point silentSince = std::max(lastOutput_, from);
        if (port_->unread() == 0 && now - silentSince >= quiet) return true;
        if (now >= deadline) return false;
        // Still reading what it was sent: look again shortly.
        Clock::time_point until = std::max(silentSince + quiet, now + 1ms);
        service(std::min(deadline, until));
    }
}

}  // namespace bench
