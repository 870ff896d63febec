// The command line. Without a request the program is the console; the options an admin
// expects of any program print and exit (-h or --help, --version, --ports); --com1 PATH and
// --com2 PATH (or --com1=PATH) name the device of a port, for the console and for
// --ports alike; --log FILE (or --log=FILE) keeps a record of the console's session in
// FILE (serial/line_log, app/session_record). Anything else is a one-line usage message
// on stderr and exit status 2, with the terminal left alone.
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

// Options may come in any order; a port's option given twice names its device by the last;
// --log goes only with the console, and only once.
CommandLine parseCommandLine(int argc, const char* const argv[]);

// Carries out any request but RunConsole, writing to `out` and `err`; returns the exit
// status: 0, 1 for a port report with no usable port or output that could not be
// written, 2 for a misused command line.
int answerCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err);

}  // namespace app
