#include "app/command_line.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/device_survey.h"
#include "platform/port_facts.h"
#include "platform/port_report.h"

#ifndef KORVEX_VERSION
#error "KORVEX_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace app {

namespace {

constexpr std::string_view Usage = "usage: korvex [--help | --version | --ports]";

constexpr std::string_view HelpText =
    R"(Usage: korvex [--help | --version | --ports]

The operator's console for the PX2950 motion controller. Without arguments it takes over
the terminal (at least 80 x 25): type instructions and see the controller's replies, or
step a file of instructions through to the controller, over the serial port COM1: or
COM2:. The settings are kept in KORVEX.DAT in the current directory.

  --help      show this text and exit
  --version   show the version and exit
  --ports     show what COM1: and COM2: stand for on this machine, whether this user
              may open them and whether another program holds them, then every
              serial device present; exit status 1 when neither can be used

COM1: is the file COM1 in the current directory when there is one (a link to a serial
device), else /dev/ttyS0; COM2: likewise COM2, else /dev/ttyS1. More in korvex(1).
)";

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
    if (commandLine.request == CommandLineRequest::Misused) {
        commandLine.misusedArgument = argv[1];
    } else if (argc > 2) {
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
                platform::reportPorts({platform::gatherPortFacts(1), platform::gatherPortFacts(2)},
                                      platform::surveySerialDevices());
            std::fputs(report.text.c_str(), out);
            return finish(out, err, report.exitStatus);
        }
        case CommandLineRequest::Misused: break;
    }
    std::fprintf(err, "korvex: unexpected argument '%s'; %.*s\n",
                 commandLine.misusedArgument.c_str(), static_cast<int>(Usage.size()), Usage.data());
    return 2;
}

}  // namespace app
