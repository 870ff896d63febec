// The command line. Without arguments the program is the console, and so with --log FILE,
// which keeps a record of the session in FILE (serial/line_log, app/session_record); the
// options an admin expects of any program print and exit (--help, --version, --ports);
// anything else is a one-line usage message on stderr and exit status 2, with the terminal
// left alone.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace app {

enum class CommandLineRequest {
    RunConsole,  // no arguments, or the console's own options
    ShowHelp,
    ShowVersion,
    ReportPorts,
    Misused,
};

// How a Misused command line went wrong.
enum class Misuse {
    UnexpectedArgument,
    MissingValue,  // an option that takes a value came last, without it
    GivenTwice,
};

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::RunConsole;
    std::string misusedArgument;  // the first argument that does not fit, for Misused
    Misuse misuse = Misuse::UnexpectedArgument;
    std::optional<std::string> logPath;  // --log FILE or --log=FILE, for RunConsole
};

CommandLine parseCommandLine(int argc, const char* const argv[]);

// Carries out any request but RunConsole, writing to `out` and `err`; returns the exit
// status: 0, 1 for a port report with no usable port or output that could not be
// written, 2 for a misused command line.
int answerCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err);

}  // namespace app
