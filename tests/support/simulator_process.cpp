/*
 * Runs the simulator as a child process and follows it through its process id. A positive pid_
 * means a child not yet waited for; each method that collects it sets pid_ to -1, so that no later
 * signal or wait uses a stale id.
 */
#include "tests/support/simulator_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace support {

namespace {

// lstat looks at the link itself and stat at what it leads to, so a plain file or a dangling link
// does not count.
bool isLinkToTerminal(const std::string& name) {
    struct stat entry {};
    struct stat target {};
    return lstat(name.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode) &&
           stat(name.c_str(), &target) == 0 && S_ISCHR(target.st_mode);
}

}  // namespace

SimulatorProcess::SimulatorProcess(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), KORVEX_SIM_BINARY);
    // These pointers lead into the strings of `arguments`, which must stay unchanged until the
    // spawn; the program name is therefore inserted first.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "sim.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "sim.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_GT(pid_, 0) << "could not start " << KORVEX_SIM_BINARY;
}

bool SimulatorProcess::awaitLink(const std::string& name, std::chrono::milliseconds patience) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (isLinkToTerminal(name)) return true;
        // With WNOHANG, waitpid returns 0 while the child runs and its id once it has ended. The
        // status stays in status_ for awaitExit.
        if (pid_ <= 0 || waitpid(pid_, &status_, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

void SimulatorProcess::signal(int number) const {
    if (pid_ > 0) kill(pid_, number);  // never kill(-1, ...): that would reach every process
}

int SimulatorProcess::awaitExit() {
    // Skipped when awaitLink has already collected the child; the status it stored is then decoded
    // below.
    if (pid_ > 0 && waitpid(pid_, &status_, 0) == pid_) pid_ = -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void SimulatorProcess::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace support
