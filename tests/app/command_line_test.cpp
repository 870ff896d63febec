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

app::CommandLine parsed(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "korvex");
    return app::parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, TakesTheThreeOptionsAloneOrTheLogWithTheConsoleAndNothingElse) {
    using app::Misuse;
    struct Case {
        std::vector<const char*> arguments;
        CommandLineRequest request;
        std::string misused;
        Misuse misuse = Misuse::UnexpectedArgument;
        std::optional<std::string> logPath = std::nullopt;
    };
    std::vector<Case> cases = {
        {{}, CommandLineRequest::RunConsole, ""},
        {{"--help"}, CommandLineRequest::ShowHelp, ""},
        {{"--version"}, CommandLineRequest::ShowVersion, ""},
        {{"--ports"}, CommandLineRequest::ReportPorts, ""},
        {{"-h"}, CommandLineRequest::Misused, "-h"},
        {{"--HELP"}, CommandLineRequest::Misused, "--HELP"},
        {{"--help="}, CommandLineRequest::Misused, "--help="},
        {{""}, CommandLineRequest::Misused, ""},
        {{"COM1:"}, CommandLineRequest::Misused, "COM1:"},
        {{"--help", "--version"}, CommandLineRequest::Misused, "--version"},
        {{"--ports", "extra", "more"}, CommandLineRequest::Misused, "extra"},
        {{"stray", "--help"}, CommandLineRequest::Misused, "stray"},
        {{"--log", "session.log"}, CommandLineRequest::RunConsole, "", {}, "session.log"},
        {{"--log=day 1.log"}, CommandLineRequest::RunConsole, "", {}, "day 1.log"},
        {{"--log", "--help"}, CommandLineRequest::RunConsole, "", {}, "--help"},
        {{"--log="}, CommandLineRequest::RunConsole, "", {}, ""},
        {{"--log"}, CommandLineRequest::Misused, "--log", Misuse::MissingValue},
        {{"--log", "a", "--log=b"}, CommandLineRequest::Misused, "--log", Misuse::GivenTwice},
        {{"--log", "a", "--ports"}, CommandLineRequest::Misused, "--ports"},
        {{"--help", "--log", "a"}, CommandLineRequest::Misused, "--log"},
        {{"--logfile", "a"}, CommandLineRequest::Misused, "--logfile"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* argument : c.arguments) shown += std::string(" '") + argument + "'";
        app::CommandLine commandLine = parsed(c.arguments);
        EXPECT_EQ(commandLine.request, c.request) << shown;
        EXPECT_EQ(commandLine.misusedArgument, c.misused) << shown;
        if (c.request == CommandLineRequest::Misused) {
            EXPECT_EQ(commandLine.misuse, c.misuse) << shown;
        } else {
            EXPECT_EQ(commandLine.logPath, c.logPath) << shown;
        }
    }
}

// What a request wrote to standard output and standard error, and its status.
struct Answer {
    std::string out;
    std::string err;
    int status = -1;
};

std::string contentOf(std::FILE* file) {
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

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
    EXPECT_EQ(help.out.rfind("Usage: korvex [--log FILE | --help | --version | --ports]\n", 0), 0u)
        << help.out;
    for (const char* option : {"--log", "--help", "--version", "--ports"}) {
        EXPECT_NE(help.out.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    }
    EXPECT_EQ(help.err, "");

    Answer version = answered({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "korvex " KORVEX_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST(CommandLine, ReportsThePortsFoundFromTheWorkingDirectory) {
    support::TempDirectory directory;
    directory.write("COM1", "a plain file, no device");
    Answer ports = answered({"--ports"});
    EXPECT_EQ(ports.out.rfind("COM1: opens COM1 in this directory\n", 0), 0u) << ports.out;
    EXPECT_NE(ports.out.find("\nCOM2: opens /dev/ttyS1 "), std::string::npos) << ports.out;
    EXPECT_EQ(ports.status, ports.out.find("No port can be used.") == std::string::npos ? 0 : 1);
    EXPECT_EQ(ports.err, "");
}

TEST(CommandLine, AnswersAMisusedCommandLineWithOneUsageLineOnStandardErrorAndStatusTwo) {
    const std::string Usage = "; usage: korvex [--log FILE | --help | --version | --ports]\n";
    struct Case {
        std::vector<const char*> arguments;
        std::string said;
    };
    const std::vector<Case> cases = {
        {{"--colour", "blue"}, "korvex: unexpected argument '--colour'" + Usage},
        {{"--log"}, "korvex: option '--log' needs a file name" + Usage},
        {{"--log=a", "--log", "b"}, "korvex: option '--log' given more than once" + Usage},
    };
    for (const Case& c : cases) {
        Answer wrong = answered(c.arguments);
        EXPECT_EQ(wrong.status, 2) << c.said;
        EXPECT_EQ(wrong.out, "");
        EXPECT_EQ(wrong.err, c.said);
    }
}

TEST(CommandLine, FailsWhenTheOutputCannotBeWritten) {
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(app::answerCommandLine(parsed({"--version"}), full, err), 1);
    std::fclose(full);
    EXPECT_EQ(contentOf(err), "korvex: cannot write the output: No space left on device\n");
}

}  // namespace
