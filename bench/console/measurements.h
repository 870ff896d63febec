// The figures of one run, each measured as an operator would meet it: the benchmark
// plays the controller on the line and the operator at the terminal. CPU time, wake-ups
// and memory are the program's own, from /proc; times are taken by the benchmark.
#pragma once

#include <chrono>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "bench/console/contender.h"

namespace bench {

struct Figure {
    std::string name;
    double value = 0;
    std::string unit;
};
using Figures = std::vector<Figure>;

struct Plan {
    std::chrono::milliseconds idle{10'000};           // the idle period
    int keyTries = 200;                               // keys typed for the latency
    std::chrono::milliseconds keyGap{10};             // the pause before each
    std::size_t floodBytes = 2'000'000;               // the flood, as fast as the line takes it
    double pacedRate = 960;                           // bytes a second: 9600 baud, 8N1
    std::chrono::milliseconds paced{10'000};          // how long the paced text lasts
    std::size_t lineLength = 60;                      // printable characters a line, CR LF after
    int enterTries = 10;                              // Enter under each kind of flood
    std::chrono::milliseconds enterPatience{10'000};  // an Enter later than this is a failure
    std::vector<std::size_t> fileLines = {100'000, 1'000'000};
    // When set, what each program drew during the flood and the paced text is written
    // to <label>-flood.out and <label>-paced.out there, for a closer look.
    std::string captureDirectory;
    // The parts measured; start-up always is, as every run passes it.
    std::set<std::string> parts = AllParts;

    static inline const std::set<std::string> AllParts = {"idle",  "keys",  "flood",
                                                          "paced", "enter", "file"};
    bool includes(const std::string& part) const { return parts.count(part) != 0; }
};

// A run of the contender in its terminal: exec to first output, idle, key to wire, the
// flood and its screen, the paced text, Enter during floods of slow bytes, peak memory.
// Throws when the program ends or a screen does not come.
Figures measureTerminalRun(const Contender& contender, const Plan& plan);

// The console's file mode: "G" over a file of `lines` instruction lines, until the last
// line is shown. Figures named file_<size>_...
Figures measureFileRun(const Contender& console, std::size_t lines);

// "100k" for 100,000, "1m" for 1,000,000: the size in figure names.
std::string sizeName(std::size_t lines);

}  // namespace bench
