// The console's benchmark beside the serial terminals installed here: every figure of
// the terminal side for each program in the same run, the programs taking turns, then
// the console's file mode over large instruction files. Prints one line a figure and
// writes BENCHMARKS.md. A benchmark, not a test: it is never run by the test command.
#include <signal.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "bench/console/contender.h"
#include "bench/console/measurements.h"
#include "bench/console/results.h"

namespace {

// What the command line chose. parse writes over these defaults, planFor turns the measuring
// options into a Plan, and main reads the rest itself. KORVEX_PROJECT_DIR has to be a string
// literal, as the file name is joined to it by literal concatenation.
struct Options {
    std::string console = KORVEX_BINARY;
    std::string staticConsole;  // empty: not measured
    std::string plainConsole;   // empty: not measured
    std::string markdown = KORVEX_PROJECT_DIR "/BENCHMARKS.md";
    int repeat = 3;
    bool quick = false;
    bool peers = true;
    std::string only;  // the parts to measure, comma-separated; empty: all
    std::string capture;
    int keyPauseMs = 0;  // 0: the plan's own
};

void usage(std::ostream& out) {
    out << "usage: korvex-console-bench [--repeat N] [--quick] [--no-peers] [--only PARTS]\n"
           "                            [--key-pause MS] [--capture DIR] [--console PROGRAM]\n"
           "                            [--static-console PROGRAM] [--plain-console PROGRAM]\n"
           "                            [--markdown FILE | --no-markdown]\n"
           "  --repeat N      runs of each program, the median shown (3)\n"
           "  --quick         shorter periods and fewer tries, for a first look\n"
           "  --no-peers      the console alone, but for its plain build (no static build)\n"
           "  --only PARTS    some of idle,keys,flood,paced,enter,file (start-up always)\n"
           "  --key-pause MS  the pause before each key of the key-to-wire figures (10)\n"
           "  --capture DIR   keep what each program drew in the flood and paced parts\n"
           "  --console P     the console's program (the one built beside this)\n"
           "  --static-console P  the console built with KORVEX_STATIC_RUNTIME, beside it\n"
           "  --plain-console P   the console built with KORVEX_HARDENING=OFF, beside it\n"
           "                      (also with --no-peers)\n"
           "  --markdown F    where the results go (BENCHMARKS.md in the project)\n";
}

// Each program runs in a directory of its own: a path given from here is made absolute (a
// bare name is looked up on the PATH as it stands).
std::string programPath(const std::string& given) {
    if (given.find('/') == std::string::npos) return given;
    return std::filesystem::absolute(given).string();
}

// Reads the options left to right, a later value replacing an earlier one. An option that needs a
// value but stands last has hasValue false, so it matches no branch and ends in the final else
// like an unknown word. False makes main print the usage and return 2, while --help exits with 0
// from here.
bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        bool hasValue = i + 1 < argc;
        if (option == "--help") {
            usage(std::cout);
            std::exit(0);
        } else if (option == "--repeat" && hasValue) {
            // atoi gives 0 for text that is no number; the lower limit turns that, 0 and negatives
            // into one run.
            options.repeat = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--quick") {
            options.quick = true;
        } else if (option == "--no-peers") {
            options.peers = false;
        } else if (option == "--capture" && hasValue) {
            options.capture = argv[++i];
        } else if (option == "--key-pause" && hasValue) {
            options.keyPauseMs = std::atoi(argv[++i]);
            // 0 stands for the plan's own pause, so it cannot be asked for here; text that is no
            // number comes out of atoi as 0 and is refused with it.
            if (options.keyPauseMs <= 0) return false;
        } else if (option == "--only" && hasValue) {
            options.only = argv[++i];
        } else if (option == "--console" && hasValue) {
            options.console = programPath(argv[++i]);
        } else if (option == "--static-console" && hasValue) {
            options.staticConsole = programPath(argv[++i]);
        } else if (option == "--plain-console" && hasValue) {
            options.plainConsole = programPath(argv[++i]);
        } else if (option == "--markdown" && hasValue) {
            options.markdown = argv[++i];
        } else if (option == "--no-markdown") {
            // An empty path is the sign for main to write no file.
            options.markdown.clear();
        } else {
            return false;
        }
    }
    // Checked after the loop, so that the last --only given is the one judged. An empty list has
    // no parts and passes; "idle,,keys" has an empty part in the middle, which is no known name,
    // and fails.
    std::istringstream parts(options.only);
    for (std::string part; std::getline(parts, part, ',');) {
        if (bench::Plan::AllParts.count(part) == 0) return false;
    }
    return true;
}

bench::Plan planFor(const Options& options) {
    bench::Plan plan;
    if (options.quick) {
        plan.idle = std::chrono::seconds(2);
        plan.keyTries = 50;
        plan.floodBytes = 500'000;
        plan.paced = std::chrono::seconds(3);
        plan.enterTries = 3;
        // Two sizes remain, because the goal on peak memory compares the last size with the first.
        plan.fileLines = {10'000, 100'000};
    }
    if (!options.only.empty()) {
        // A new plan holds all parts, so the set is emptied before the chosen ones go in.
        plan.parts.clear();
        std::istringstream parts(options.only);
        for (std::string part; std::getline(parts, part, ',');) plan.parts.insert(part);
    }
    // The empty size list is what switches file mode off: main's loop over it does nothing, and
    // the file goals and the file table are left out.
    if (!plan.includes("file")) plan.fileLines.clear();
    if (options.keyPauseMs > 0) plan.keyGap = std::chrono::milliseconds(options.keyPauseMs);
    plan.captureDirectory = options.capture;
    return plan;
}

// Runs one measurement and keeps a failure from ending the benchmark: an exception becomes a note
// in the report, and the next program gets its turn.
void measure(const bench::Contender& contender, const std::string& what, int run,
             bench::Report& report, bench::Results& results,
             const std::function<bench::Figures()>& figures) {
    std::cerr << contender.label << ", " << what << ": run " << run << "/" << report.repeat
              << std::endl;
    try {
        // figures() returns before add is entered, so a run that throws halfway leaves none of its
        // figures in the results.
        results.add(contender.label, figures());
    } catch (const std::exception& failure) {
        std::string note =
            contender.label + ", " + what + ", run " + std::to_string(run) + ": " + failure.what();
        std::cerr << "  did not finish: " << failure.what() << std::endl;
        report.failures.push_back(note);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        usage(std::cerr);
        return 2;
    }
    // A write to a pipe whose reader has gone then fails with an error instead of ending the whole
    // benchmark.
    signal(SIGPIPE, SIG_IGN);

    bench::Report report;
    report.console = bench::console(options.console);
    if (options.peers) {
        report.peers = bench::installedPeers(report.missing);
        // Inserted at the front, as the plain build is after it, so the columns run plain, static,
        // then the installed terminals.
        if (!options.staticConsole.empty())
            report.peers.insert(report.peers.begin(), bench::staticConsole(options.staticConsole));
    }
    // The hardening's cost is the console's own, measured beside it on every run.
    if (!options.plainConsole.empty())
        report.peers.insert(report.peers.begin(), bench::plainConsole(options.plainConsole));
    report.plan = planFor(options);
    report.repeat = options.repeat;
    for (const std::string& missing : report.missing)
        std::cerr << missing << ": not installed (Debian package " << missing << "), not measured"
                  << std::endl;

    bench::Results results;
    // Runs are the outer loop and programs the inner one: with picocom alone as peer the order is
    // korvex, picocom, korvex, picocom. A slow spell of the machine then falls on neighbours
    // rather than on all runs of one program.
    for (int run = 1; run <= options.repeat; ++run) {
        measure(report.console, "terminal", run, report, results,
                [&] { return bench::measureTerminalRun(report.console, report.plan); });
        for (const bench::Contender& peer : report.peers) {
            measure(peer, "terminal", run, report, results,
                    [&] { return bench::measureTerminalRun(peer, report.plan); });
        }
    }
    // Only the console has a file mode, so no peer takes part; two sizes with three repeats make
    // six runs.
    for (std::size_t lines : report.plan.fileLines) {
        for (int run = 1; run <= options.repeat; ++run) {
            measure(report.console, "file mode, " + bench::sizeName(lines) + " lines", run, report,
                    results, [&] { return bench::measureFileRun(report.console, lines); });
        }
    }

    bench::printFigures(std::cout, results, report);
    if (!options.markdown.empty()) {
        std::ofstream markdown(options.markdown);
        bench::writeMarkdown(markdown, results, report);
        std::cerr << "written: " << options.markdown << std::endl;
    }
    // A missed goal does not change the exit status; 1 means that some run did not finish.
    return report.failures.empty() ? 0 : 1;
}
