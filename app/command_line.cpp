#include "app/command_line.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/port_facts.h"
#include "platform/port_report.h"

#ifndef KORVEX_VERSION
#error "KORVEX_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace app {

namespace {

constexpr std::string_view Usage = "usage: korvex [--log FILE | --help | --version | --ports]";

constexpr std::string_view HelpText =
    R"(Usage: korvex [--log FILE | --help | --version | --ports]

The operator's console for the PX2950 motion controller. Without arguments it takes over
the terminal (at least 80 x 25): type instructions and see the controller's replies, or
step a file of instructions through to the controller, over the serial port COM1: or
COM2:. The settings are kept in KORVEX.DAT in the current directory.

  --log FILE  the console, keeping a record of the session at the end of FILE: each
              instruction sent and each reply line received, the port opened and
              closed, and every message with what the screen cannot hold of it, one
              line each, stamped with the local date and time to the millisecond;
              exit status 2 when FILE cannot be opened
  --help      show this text and exit
  --version   show the version and exit
  --ports     show what COM1: and COM2: stand for on this machine, whether this user
              may open them and whether another program holds them; exit status 1
              when neither can be used

COM1: is the file COM1 in the current directory when there is one (a link to a serial
device), else /dev/ttyS0; COM2: likewise COM2, else /dev/ttyS1. More in korvex(1).
)";

constexpr std::string_view LogOption = "--log";

// The options that go with the console, each at most once: --log FILE or --log=FILE.
CommandLine consoleOptions(int argc, const char* const argv[]) {
    CommandLine commandLine;
    auto misused = [&commandLine](std::string_view argument, Misuse misuse) {
        commandLine.request = CommandLineRequest::Misused;
        commandLine.misusedArgument = argument;
        commandLine.misuse = misuse;
        return commandLine;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::string_view value;
        if (argument == LogOption) {
            if (i + 1 == argc) return misused(argument, Misuse::MissingValue);
            value = argv[++i];
        } else if (argument.substr(0, LogOption.size() + 1) == "--log=") {
            value = argument.substr(LogOption.size() + 1);
        } else {
            return misused(argument, Misuse::UnexpectedArgument);
        }
        if (commandLine.logPath) return misused(LogOption, Misuse::GivenTwice);
        commandLine.logPath = std::string(value);
    }
    return commandLine;
}

std::string misuseText(const CommandLine& commandLine) {
    const std::string& argument = commandLine.misusedArgument;
    switch (commandLine.misuse) {
        case Misuse::UnexpectedArgument: break;
        case Misuse::MissingValue: return "option '" + argument + "' needs a file name";
        case Misuse::GivenTwice: return "option '" + argument + "' given more than once";
    }
    return "unexpected argument '" + argument + "'";
}

CommandLineRequest requestOf(std::string_view argument) {
    if (argument == "--help") return CommandLineRequest::ShowHelp;
    if (argument == "--version") return CommandLineRequest::ShowVersion;
    if (argument == "--ports") return CommandLineRequest::ReportPorts;
    return CommandLineRequest::Misused;
}

// Output that cannot be written (a closed pipe, a full disk) is a failure, not a success.
int finish(std::FILE* out, std::FILE* err, int status) {
    if (std::fflush(out) == 0 && !std::ferror(out)) return status;
    std::fprintf(err, "korvex: cannot write the output: %s\n", std::strerror(errno));
    return 1;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const argv[]) {
    CommandLine commandLine;
    if (argc <= 1) return commandLine;
    commandLine.request = requestOf(argv[1]);
    // Not one of the options that stand alone: the console's own, or none that fits.
    if (commandLine.request == CommandLineRequest::Misused) return consoleOptions(argc, argv);
    if (argc > 2) {
        commandLine.request = CommandLineRequest::Misused;
        commandLine.misusedArgument = argv[2];
    }
    return commandLine;
}

int answerCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err) {
    switch (commandLine.request) {
        case CommandLineRequest::RunConsole: return 0;
        case CommandLineRequest::ShowHelp:
            std::fwrite(HelpText.data(), 1, HelpText.size(), out);
            return finish(out, err, 0);
        case CommandLineRequest::ShowVersion:
            std::fputs("korvex " KORVEX_VERSION "\n", out);
            return finish(out, err, 0);
        case CommandLineRequest::ReportPorts: {
            platform::PortsReport report =
                platform::reportPorts({platform::gatherPortFacts(1), platform::gatherPortFacts(2)});
            std::fputs(report.text.c_str(), out);
            return finish(out, err, report.exitStatus);
        }
        case CommandLineRequest::Misused: break;
    }
    std::fprintf(err, "korvex: %s; %.*s\n", misuseText(commandLine).c_str(),
                 static_cast<int>(Usage.size()), Usage.data());
    return 2;
}

}  // namespace app
