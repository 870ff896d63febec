// The command line. Without a request the program runs the console. -h or --help,
// --version and --ports print and exit. --com1 PATH and --com2 PATH (or --com1=PATH) name
// a port's device, for the console and for --ports. --log FILE (or --log=FILE) keeps a
// session log in FILE (see app/session_record.h). Anything else prints a one-line usage
// message on stderr and exits with status 2, leaving the terminal alone.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/ports/port_names.h"

namespace app {

enum class CommandLineRequest {
    RunConsole,  // no request
    ShowHelp,
    ShowVersion,
    ReportPorts,
    Misused,
};

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::RunConsole;
    std::string misuse;             // what does not fit, for Misused: "unexpected argument 'x'"
    platform::PortPaths portPaths;  // --com1 and --com2; empty where not given
    std::optional<std::string> logPath;  // --log FILE or --log=FILE, for RunConsole
};

// Options may come in any order. If a port's option is given twice, the last one counts.
// --log goes only with the console, and only once.
CommandLine parseCommandLine(int argc, const char* const argv[]);

// Carries out any request but RunConsole, writing to `out` and `err`. Returns the exit
// status: 0; 1 for a port report with no usable port, or for output that could not be
// written; 2 for a misused command line.
int answerCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err);

}  // namespace app
