// The command line: which request each argument list makes, and what each request prints
// where, with which exit status.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace {

using app::CommandLineRequest;

// Puts a program name in front, as argv[0] of a real start, so the cases list only what the
// operator would type. The vector is taken by value, so the insertion leaves the case's own list
// as it was.
app::CommandLine parsed(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "korvex");
    return app::parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, TakesOneRequestThePortsDevicesAndTheLogAndNothingElse) {
    struct Case {
        std::vector<const char*> arguments;
        CommandLineRequest request;
        std::string misuse;
        std::string com1Path, com2Path;
        // The default lets cases without a log leave the field out. nullopt stands for no log
        // asked for, which does not compare equal to an empty file name.
        std::optional<std::string> logPath = std::nullopt;
    };
    const std::string Unexpected = "unexpected argument ";
    // A value starts after the first '=' and keeps later ones, so
    // "--com2=/dev/serial/by-id/usb-A=B" gives "/dev/serial/by-id/usb-A=B". A repeated --com1
    // takes the last path, but a repeated --log is refused. An option is not taken as the value of
    // the one before it: "--com1", "--ports" lacks a path. Of two stray arguments the first is
    // named, and --log is refused beside --help or --ports in either order.
    std::vector<Case> cases = {
        {{}, CommandLineRequest::RunConsole, "", "", ""},
        {{"--help"}, CommandLineRequest::ShowHelp, "", "", ""},
        {{"--version"}, CommandLineRequest::ShowVersion, "", "", ""},
        {{"--ports"}, CommandLineRequest::ReportPorts, "", "", ""},
        {{"--com1", "/dev/ttyUSB0"}, CommandLineRequest::RunConsole, "", "/dev/ttyUSB0", ""},
        {{"--com2=/dev/serial/by-id/usb-A=B"},
         CommandLineRequest::RunConsole,
         "",
         "",
         "/dev/serial/by-id/usb-A=B"},
        {{"--com2", "COM1", "--ports", "--com1=./adapter"},
         CommandLineRequest::ReportPorts,
         "",
         "./adapter",
         "COM1"},
        {{"--com1", "first", "--com1", "second"}, CommandLineRequest::RunConsole, "", "second", ""},
        {{"--com1"}, CommandLineRequest::Misused, "option '--com1' needs a device path", "", ""},
        {{"--com2="}, CommandLineRequest::Misused, "option '--com2' needs a device path", "", ""},
        {{"--com1", "--ports"},
         CommandLineRequest::Misused,
         "option '--com1' needs a device path",
         "",
         ""},
        {{"--com1", ""},
         CommandLineRequest::Misused,
         "option '--com1' needs a device path",
         "",
         ""},
        {{"--com3", "x"}, CommandLineRequest::Misused, Unexpected + "'--com3'", "", ""},
        {{"--com1x"}, CommandLineRequest::Misused, Unexpected + "'--com1x'", "", ""},
        {{"-h"}, CommandLineRequest::ShowHelp, "", "", ""},
        {{"-h", "--help"}, CommandLineRequest::Misused, Unexpected + "'--help'", "", ""},
        {{"-H"}, CommandLineRequest::Misused, Unexpected + "'-H'", "", ""},
        {{"-hv"}, CommandLineRequest::Misused, Unexpected + "'-hv'", "", ""},
        {{"-h", "--log", "a"},
         CommandLineRequest::Misused,
         "option '--log' goes with the console alone",
         "",
         ""},
        {{"--HELP"}, CommandLineRequest::Misused, Unexpected + "'--HELP'", "", ""},
        {{"--help="}, CommandLineRequest::Misused, Unexpected + "'--help='", "", ""},
        {{""}, CommandLineRequest::Misused, Unexpected + "''", "", ""},
        {{"COM1:"}, CommandLineRequest::Misused, Unexpected + "'COM1:'", "", ""},
        {{"--help", "--version"}, CommandLineRequest::Misused, Unexpected + "'--version'", "", ""},
        {{"--ports", "extra", "more"}, CommandLineRequest::Misused, Unexpected + "'extra'", "", ""},
        {{"stray", "--help"}, CommandLineRequest::Misused, Unexpected + "'stray'", "", ""},
        {{"--log", "session.log"}, CommandLineRequest::RunConsole, "", "", "", "session.log"},
        {{"--log=day 1.log"}, CommandLineRequest::RunConsole, "", "", "", "day 1.log"},
        {{"--com2", "x", "--log", "y"}, CommandLineRequest::RunConsole, "", "", "x", "y"},
        {{"--log"}, CommandLineRequest::Misused, "option '--log' needs a file name", "", ""},
        {{"--log="}, CommandLineRequest::Misused, "option '--log' needs a file name", "", ""},
        {{"--log", "--help"},
         CommandLineRequest::Misused,
         "option '--log' needs a file name",
         "",
         ""},
        {{"--log", "a", "--log=b"},
         CommandLineRequest::Misused,
         "option '--log' given more than once",
         "",
         ""},
        {{"--log", "a", "--ports"},
         CommandLineRequest::Misused,
         "option '--log' goes with the console alone",
         "",
         ""},
        {{"--help", "--log", "a"},
         CommandLineRequest::Misused,
         "option '--log' goes with the console alone",
         "",
         ""},
        {{"--logfile", "a"}, CommandLineRequest::Misused, Unexpected + "'--logfile'", "", ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Quotes each argument in the failure text, so an empty one still shows: {"--com1", ""}
        // becomes " '--com1' ''".
        for (const char* argument : c.arguments) shown += std::string(" '") + argument + "'";
        app::CommandLine commandLine = parsed(c.arguments);
        EXPECT_EQ(commandLine.request, c.request) << shown;
        EXPECT_EQ(commandLine.misuse, c.misuse) << shown;
        // For a misuse only the request and its message are laid down. The paths and log name read
        // before the error are left open.
        if (c.request == CommandLineRequest::Misused) continue;
        EXPECT_EQ(commandLine.portPaths.com1Path, c.com1Path) << shown;
        EXPECT_EQ(commandLine.portPaths.com2Path, c.com2Path) << shown;
        EXPECT_EQ(commandLine.logPath, c.logPath) << shown;
    }
}

// What a request wrote to standard output and standard error, and its status.
struct Answer {
    std::string out;
    std::string err;
    // Starts at a value none of the tests expects (0, 1 or 2), so a status that was never set
    // cannot pass.
    int status = -1;
};

// Reads back all that was written and closes the stream, so it can be called only once for each
// file. A file from tmpfile is deleted by that close.
std::string contentOf(std::FILE* file) {
    // A stream that was just written must be repositioned before it is read. This also flushes
    // what is still in the buffer.
    std::rewind(file);
    std::string text;
    // c is an int so that EOF stays distinct from the byte 255.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

// Runs a request inside the test process, with temporary files in place of standard output and
// standard error, so each can be checked apart from the other.
Answer answered(std::vector<const char*> arguments) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Answer answer;
    answer.status = app::answerCommandLine(parsed(std::move(arguments)), out, err);
    answer.out = contentOf(out);
    answer.err = contentOf(err);
    return answer;
}

TEST(CommandLine, PrintsHelpAndVersionOnStandardOutputAndExitsZero) {
    Answer help = answered({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind from position 0 can match only at the very start, so this checks how the help begins
    // and leaves the rest open.
    EXPECT_EQ(help.out.rfind("Usage: korvex [--com1 PATH] [--com2 PATH] [--log FILE | --help | "
                             "--version | --ports]\n",
                             0),
              0u)
        << help.out;
    for (const char* option :
         {"--com1 PATH", "--com2 PATH", "--log FILE", "-h, --help", "--version", "--ports"}) {
        // The newline and two spaces tie the match to an entry in the option list, so a mention in
        // the usage line does not count. The space after it makes sure the option's text ends
        // there.
        EXPECT_NE(help.out.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    }
    EXPECT_EQ(help.err, "");

    Answer version = answered({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "korvex " KORVEX_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST(CommandLine, ReportsThePortsFoundFromTheWorkingDirectoryAndTheDevicesGiven) {
    support::TempDirectory directory;
    // The report looks for COM1 by its bare name, so the first expectation holds only while this
    // directory is the working directory. The second request below uses the same file again.
    directory.write("COM1", "a plain file, no device");
    Answer ports = answered({"--ports"});
    EXPECT_EQ(ports.out.rfind("COM1: opens COM1 in this directory\n", 0), 0u) << ports.out;
    // No COM2 file was written, so the report falls back to the system's device. What follows the
    // name depends on the machine and is not compared.
    EXPECT_NE(ports.out.find("\nCOM2: opens /dev/ttyS1 "), std::string::npos) << ports.out;
    EXPECT_NE(ports.out.find("\nSerial devices on this machine:"), std::string::npos) << ports.out;
    // Whether a port is usable also depends on the machine, so the expected status is taken from
    // the report itself: 1 when it says that no port can be used, otherwise 0.
    EXPECT_EQ(ports.status, ports.out.find("No port can be used.") == std::string::npos ? 0 : 1);
    EXPECT_EQ(ports.err, "");

    // Both paths give the same result on any Linux machine: /dev/null is character device 1:3, and
    // COM1 is the plain file written above. So the verdicts can be compared word for word, and
    // with neither usable the status must be 1.
    Answer given = answered({"--ports", "--com1", "/dev/null", "--com2=COM1"});
    EXPECT_EQ(given.out.rfind("COM1: opens /dev/null (given by --com1)\n"
                              "  device:  a device that is no terminal (1:3)\n"
                              "  verdict: not usable: it is a device but no terminal, so no "
                              "serial port\n"
                              "COM2: opens COM1 (given by --com2)\n"
                              "  device:  not a device: a plain file\n"
                              "  verdict: not usable: it is a plain file, not a serial device\n"
                              "No port can be used.\n",
                              0),
              0u)
        << given.out;
    EXPECT_EQ(given.status, 1);
}

TEST(CommandLine, AnswersAMisusedCommandLineWithOneUsageLineOnStandardErrorAndStatusTwo) {
    // Begins with a semicolon because it continues the line that names the misuse.
    const std::string Usage =
        "; usage: korvex [--com1 PATH] [--com2 PATH] [--log FILE | --help | --version | --ports]\n";
    struct Case {
        std::vector<const char*> arguments;
        std::string said;
    };
    const std::vector<Case> cases = {
        {{"--colour", "blue"}, "korvex: unexpected argument '--colour'" + Usage},
        {{"--com2"}, "korvex: option '--com2' needs a device path" + Usage},
        {{"--log"}, "korvex: option '--log' needs a file name" + Usage},
        {{"--log=a", "--log", "b"}, "korvex: option '--log' given more than once" + Usage},
    };
    for (const Case& c : cases) {
        Answer wrong = answered(c.arguments);
        EXPECT_EQ(wrong.status, 2) << c.said;
        EXPECT_EQ(wrong.out, "");
        // Compares the whole text, so a second line or a further complaint would fail too.
        EXPECT_EQ(wrong.err, c.said);
    }
}

TEST(CommandLine, FailsWhenTheOutputCannotBeWritten) {
    // On Linux this device opens normally but refuses written data with "no space left". The short
    // version line fits in the stream's buffer, so the error shows only if the output is flushed
    // before the status is chosen.
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    std::FILE* err = std::tmpfile();
    // The command line itself is right, so the status is 1 and not the 2 of a misuse.
    EXPECT_EQ(app::answerCommandLine(parsed({"--version"}), full, err), 1);
    std::fclose(full);
    EXPECT_EQ(contentOf(err), "korvex: cannot write the output: No space left on device\n");
}

}  // namespace
