// The command line. Without arguments the program is the console; the options an admin
// expects of any program print and exit (--help, --version, --ports); anything else is a
// one-line usage message on stderr and exit status 2, with the terminal left alone.
#pragma once

#include <cstdio>
#include <string>

namespace app {

enum class CommandLineRequest {
    RunConsole,  // no arguments
    ShowHelp,
    ShowVersion,
    ReportPorts,
    Misused,
};

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::RunConsole;
    std::string misusedArgument;  // the first argument that does not fit, for Misused
};

CommandLine parseCommandLine(int argc, const char* const argv[]);

// Carries out any request but RunConsole, writing to `out` and `err`; returns the exit
// status: 0, 1 for a port report with no usable port or output that could not be
// written, 2 for a misused command line.
int answerCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err);

}  // namespace app
