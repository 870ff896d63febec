// Runs a shell command for a test and gives back what it printed and how it ended.
#pragma once

#include <string>

namespace support {

struct CommandResult {
    int status = -1;  // the exit status; -1 when it did not exit (a signal) or never ran
    std::string output;
};

// Runs `command` with /bin/sh and reads its standard output to the end (add "2>&1" for the
// errors too). A command that cannot be started fails the test.
CommandResult runCommand(const std::string& command);

}  // namespace support
