/*
 * Runs a command through a pipe, gathers its output and turns its wait status into a plain exit
 * status.
 */
#include "tests/support/shell_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

namespace support {

CommandResult runCommand(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (pipe == nullptr) return {};
    CommandResult result;
    char buffer[4096];
    // Appended by length, so zero bytes in the output are kept.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace support
