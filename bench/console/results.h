// The figures of every run of every program, their medians, the goals they are held
// to, and the two ways they are shown: one line a figure, and BENCHMARKS.md.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bench/console/contender.h"
#include "bench/console/measurements.h"

namespace bench {

class Results {
public:
    void add(const std::string& label, const Figures& run);

    // The median of the runs' values (a check: the worst run); NaN when not measured.
    double value(const std::string& label, const std::string& figure) const;
    std::string unit(const std::string& figure) const;
    const std::vector<std::string>& figures() const { return order_; }  // as first met
    int runs(const std::string& label) const;

private:
    std::vector<std::string> order_;
    std::map<std::string, std::string> units_;
    std::map<std::string, std::map<std::string, std::vector<double>>> values_;
    std::map<std::string, int> runs_;
};

struct Report {
    Contender console;
    std::vector<Contender> peers;  // those measured
    std::vector<std::string> missing;
    std::vector<std::string> failures;  // runs that did not finish, with why
    Plan plan;
    int repeat = 0;
};

// One line a figure of the console: "name value unit", then each peer's value and the
// console's ratio to it.
void printFigures(std::ostream& out, const Results& results, const Report& report);

// The whole of BENCHMARKS.md.
void writeMarkdown(std::ostream& out, const Results& results, const Report& report);

// "12.34" style: three significant places or so, integers as integers, NaN as "-".
std::string formatted(double value);

}  // namespace bench
