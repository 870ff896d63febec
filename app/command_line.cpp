/*
 * Turns the arguments into a CommandLine and then carries out what it asks for, short of running
 * the console itself. parseCommandLine offers each argument to the port options, then to the log
 * option, and reads what neither claims as a request. The helpers write straight into the
 * CommandLine, and a misuse is stored there as a request of its own with its message, so parsing
 * prints nothing. answerCommandLine later prints the help, the version, the port report or that
 * message, and turns the outcome into an exit status.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/ports/device_survey.h"
#include "platform/ports/port_facts.h"
#include "platform/ports/port_report.h"

#ifndef KORVEX_VERSION
#error "KORVEX_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace app {

namespace {

// Follows the misuse message on the same line, so it holds no line break. HelpText opens with the
// same synopsis: a new option has to go into both.
constexpr std::string_view Usage =
    "usage: korvex [--com1 PATH] [--com2 PATH] [--log FILE | --help | --version | --ports]";

// A raw string, printed exactly as it stands here, line breaks included. The text starts right
// after the opening parenthesis, so no blank line comes first.
constexpr std::string_view HelpText =
    R"(Usage: korvex [--com1 PATH] [--com2 PATH] [--log FILE | --help | --version | --ports]

The operator's console for the PX2950 motion controller. Without a request it takes over
the terminal (at least 80 x 25): type instructions and see the controller's replies, or
step a file of instructions through to the controller, over the serial port COM1: or
COM2:. The settings are kept in KORVEX.DAT in the current directory.

  --com1 PATH  COM1: opens the serial device PATH, for example /dev/ttyUSB0 or a
               name under /dev/serial/by-id, which stays with its adapter (also
               written --com1=PATH)
  --com2 PATH  likewise COM2:
  --log FILE   the console, keeping a record of the session at the end of FILE: each
               instruction sent and each reply line received, the port opened and
               closed, and every message with what the screen cannot hold of it, one
               line each, stamped with the local date and time to the millisecond;
               exit status 2 when FILE cannot be opened
  -h, --help   show this text and exit
  --version    show the version and exit
  --ports      show what COM1: and COM2: stand for on this machine, whether this user
               may open them and whether another program holds them, then every
               serial device present; exit status 1 when neither port can be used

COM1: is the device given with --com1, else the file COM1 in the current directory
when there is one (a link to a serial device), else /dev/ttyS0; COM2: likewise COM2,
else /dev/ttyS1. The port dialog and KORVEX.DAT say COM1: or COM2: all the same.
More in korvex(1).
)";

// Matches whole words only, so "--help=x" is no request. Misused here just means "not a request";
// the caller, which has the argument at hand, words the message.
CommandLineRequest requestOf(std::string_view argument) {
    if (argument == "--help" || argument == "-h") return CommandLineRequest::ShowHelp;
    if (argument == "--version") return CommandLineRequest::ShowVersion;
    if (argument == "--ports") return CommandLineRequest::ReportPorts;
    return CommandLineRequest::Misused;
}

// NotThisOption lets the caller try the argument as something else; Missing means the option was
// recognised, so the search ends there with a misuse.
enum class OptionValue { NotThisOption, Taken, Missing };

// Reads an option with a value, "--name VALUE" or "--name=VALUE", at argv[at]. Taking the
// value from the next argument moves `at` on. A value that is empty or looks like an option
// counts as missing: "--com1 --ports" names no device.
OptionValue takeOptionValue(std::string_view name, int& at, int argc, const char* const argv[],
                            std::string& value) {
    const std::string_view argument = argv[at];
    // substr stops at the end of a shorter argument, which then differs from the name. Past this
    // test the argument is at least as long as the name, so reading argument[name.size()] below
    // stays in range.
    if (argument.substr(0, name.size()) != name) return OptionValue::NotThisOption;
    std::string_view given;
    if (argument.size() == name.size()) {
        // The dash test covers this form alone: "--log=-x" does name a file "-x". An empty next
        // argument is consumed too, and then counts as missing.
        if (at + 1 < argc && argv[at + 1][0] != '-') given = argv[++at];
    } else if (argument[name.size()] == '=') {
        given = argument.substr(name.size() + 1);
    } else {
        // A longer word that merely starts with the name, such as "--logs" for "--log", is left
        // for the other checks.
        return OptionValue::NotThisOption;
    }
    // `value` is written only on Taken, so a missing value leaves what the caller had there.
    if (given.empty()) return OptionValue::Missing;
    value = given;
    return OptionValue::Taken;
}

// The port options: true when argv[at] is one (or misuses one; noted in `commandLine`).
bool takePortOption(int& at, int argc, const char* const argv[], CommandLine& commandLine) {
    for (int port : {1, 2}) {
        const std::string option = platform::portOption(port);
        // Bound to the field itself, so a repeated option overwrites the earlier path.
        std::string& path =
            port == 1 ? commandLine.portPaths.com1Path : commandLine.portPaths.com2Path;
        switch (takeOptionValue(option, at, argc, argv, path)) {
            // This continues the for loop, not the switch: port 2 is tried after port 1, and false
            // is returned when neither matches.
            case OptionValue::NotThisOption: continue;
            case OptionValue::Taken: return true;
            case OptionValue::Missing:
                commandLine.request = CommandLineRequest::Misused;
                commandLine.misuse = "option '" + option + "' needs a device path";
                return true;
        }
    }
    return false;
}

constexpr std::string_view LogOption = "--log";

// The log option: true when argv[at] is one (or misuses one; noted in `commandLine`).
bool takeLogOption(int& at, int argc, const char* const argv[], CommandLine& commandLine) {
    std::string path;
    switch (takeOptionValue(LogOption, at, argc, argv, path)) {
        case OptionValue::NotThisOption: return false;
        case OptionValue::Taken:
            // Tested before the assignment below, which would otherwise make the first --log look
            // like a second.
            if (commandLine.logPath) {
                commandLine.request = CommandLineRequest::Misused;
                commandLine.misuse = "option '--log' given more than once";
            }
            commandLine.logPath = std::move(path);
            return true;
        case OptionValue::Missing:
            commandLine.request = CommandLineRequest::Misused;
            commandLine.misuse = "option '--log' needs a file name";
            return true;
    }
    return false;
}

// Output that cannot be written (a closed pipe, a full disk) is a failure, not a success.
int finish(std::FILE* out, std::FILE* err, int status) {
    // Buffered output may fail only when it is flushed, while ferror remembers a write that failed
    // earlier; both are needed before `status` may stand.
    if (std::fflush(out) == 0 && !std::ferror(out)) return status;
    std::fprintf(err, "korvex: cannot write the output: %s\n", std::strerror(errno));
    return 1;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const argv[]) {
    CommandLine commandLine;
    // Stops at the first misuse, so its message is the one reported. The helpers may move `at`
    // onto a value: with "--com1 /dev/ttyUSB0 --ports", `at` goes from 1 to 2 inside
    // takePortOption, and the loop goes on at 3.
    for (int at = 1; at < argc && commandLine.request != CommandLineRequest::Misused; ++at) {
        if (takePortOption(at, argc, argv, commandLine)) continue;
        if (takeLogOption(at, argc, argv, commandLine)) continue;
        const CommandLineRequest request = requestOf(argv[at]);
        // One request at most: a second one is as unexpected as a stray word.
        if (request == CommandLineRequest::Misused ||
            commandLine.request != CommandLineRequest::RunConsole) {
            // With "--help --version" the first word sets ShowHelp and the second ends here, as
            // "unexpected argument '--version'".
            commandLine.request = CommandLineRequest::Misused;
            commandLine.misuse = std::string("unexpected argument '") + argv[at] + "'";
        } else {
            commandLine.request = request;
        }
    }
    // The log records a console session; a request has no session to log.
    if (commandLine.logPath && commandLine.request != CommandLineRequest::RunConsole &&
        commandLine.request != CommandLineRequest::Misused) {
        // Checked after the loop because options come in any order: "--log x --help" and "--help
        // --log x" are refused alike. Misused is left out of the test so that an earlier message
        // is kept.
        commandLine.request = CommandLineRequest::Misused;
        commandLine.misuse = "option '--log' goes with the console alone";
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
            const platform::PortPaths& given = commandLine.portPaths;
            // The report brings its own exit status, which finish replaces with 1 if the text
            // cannot be written.
            platform::PortsReport report = platform::reportPorts(
                {platform::gatherPortFacts(1, given), platform::gatherPortFacts(2, given)},
                platform::surveySerialDevices());
            std::fputs(report.text.c_str(), out);
            return finish(out, err, report.exitStatus);
        }
        case CommandLineRequest::Misused: break;
    }
    // A string_view carries a length and need not end in a null character, so the length is passed
    // as the precision, which printf takes as an int.
    std::fprintf(err, "korvex: %s; %.*s\n", commandLine.misuse.c_str(),
                 static_cast<int>(Usage.size()), Usage.data());
    return 2;
}

}  // namespace app
