/*
 * Collects the figures of all runs, reduces each to one number a program, judges the console's
 * numbers against goals and writes them out as plain lines or as Markdown. Results::add only
 * stores samples; the reduction to a median, or to the worst run for a check, happens each time
 * value is called. Goals are built from the plan and found by figure name, so a name here has to
 * match the one the measurement gives. A quiet NaN stands for "not measured" throughout: it
 * appears as "-" in a figure and as "?" in a goal's verdict.
 */
#include "bench/console/results.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

namespace bench {

namespace {

// NaN compares false with everything, itself included, so code that may meet it tests
// std::isfinite before comparing.
constexpr double NotMeasured = std::numeric_limits<double>::quiet_NaN();

// The unit "bool" marks a yes-or-no figure held as 1 or 0. It makes value take the worst run
// instead of the median, and the writers leave out the ratio to a peer.
bool isCheck(const std::string& unit) {
    return unit == "bool";
}

// rfind with position 0 can match only at the start, so this is a prefix test.
bool isFileFigure(const std::string& figure) {
    return figure.rfind("file_", 0) == 0;
}

// Builds the same name as measureFileRun does: 100,000 lines and "cpu" give "file_100k_cpu". If
// the two drift apart, the file table and the file goals find no values.
std::string fileFigure(std::size_t lines, const std::string& what) {
    return "file_" + sizeName(lines) + "_" + what;
}

// The console's value over the peer's, below 1 when the console's is smaller. A peer at 0, as an
// idle figure may be, has no ratio and gives "-". Under 100 two decimals are kept: 3 over 4 gives
// "0.75", while 1000 over 4 gives "250".
std::string ratioText(double console, double peer) {
    if (!std::isfinite(console) || !std::isfinite(peer) || peer <= 0) return "-";
    const double ratio = console / peer;
    char text[32];
    std::snprintf(text, sizeof text, ratio < 100 ? "%.2f" : "%.0f", ratio);
    return text;
}

// A goal of the console, most as a bound relative to a peer measured in the same run.
struct Goal {
    // The full name of the figure judged; goalOf looks for an exact match.
    std::string figure;
    // Shown in the goal column. The text "holds" is also compared in writeFileTable to recognise a
    // check, so it has to stay the same there and in checkGoal.
    std::string text;
    // Whether it is met; nothing when a value it needs was not measured.
    std::function<std::optional<bool>(const Results&)> met;
};

// The console's figure against `otherFigure` of `other` (a peer, or the console itself).
std::optional<bool> relative(const Results& results, const std::string& figure,
                             const std::string& other, const std::string& otherFigure,
                             double factor, double offset) {
    // "korvex" is the label of the console's own runs; under another label its values would not be
    // found and the goals would read "?".
    double console = results.value("korvex", figure);
    double bound = results.value(other, otherFigure);
    if (!std::isfinite(console) || !std::isfinite(bound)) return std::nullopt;
    // Both sides are already reduced over the runs, so a median is compared with a median, not run
    // with run. With factor 1, offset 0.03 and a picocom median of 0.10 ms, the limit is 0.13 ms;
    // a value equal to the limit meets it.
    return console <= factor * bound + offset;
}

// The bound itself is allowed. For a count, which does not go below 0, a bound of 0 therefore asks
// for exactly none.
std::optional<bool> atMost(const Results& results, const std::string& figure, double bound) {
    double console = results.value("korvex", figure);
    if (!std::isfinite(console)) return std::nullopt;
    return console <= bound;
}

// A check's value is its worst run, so a single failed run among several makes this false.
std::optional<bool> holds(const Results& results, const std::string& figure) {
    double console = results.value("korvex", figure);
    if (!std::isfinite(console)) return std::nullopt;
    return console == 1;
}

// Applies one figure name to both programs. The lambda copies what it needs, because the goal is
// used long after these reference parameters are gone.
Goal relativeGoal(const std::string& figure, const std::string& text, const std::string& peer,
                  double factor, double offset = 0) {
    return {figure, text,
            [=](const Results& r) { return relative(r, figure, peer, figure, factor, offset); }};
}

// A bound relative to another figure of the console's own, measured in the same run.
Goal ownRelativeGoal(const std::string& figure, const std::string& text,
                     const std::string& otherFigure, double factor) {
    return {figure, text, [=](const Results& r) {
                return relative(r, figure, "korvex", otherFigure, factor, 0);
            }};
}

// A fixed limit that needs no peer, so it can be judged with --no-peers too.
Goal boundGoal(const std::string& figure, const std::string& text, double bound) {
    return {figure, text, [=](const Results& r) { return atMost(r, figure, bound); }};
}

Goal checkGoal(const std::string& figure) {
    return {figure, "holds", [=](const Results& r) { return holds(r, figure); }};
}

// The bounds that were absolute where they were set (0.02 s a MB, 5 ms, 4 MB) stand as
// ratios to the peer they were measured beside, so that they hold on any machine.
std::vector<Goal> goalsFor(const Plan& plan) {
    // A goal tied to picocom or tio reads "?" when that program was not measured. As an example of
    // a factor, picocom at 0.05 s/MB in the flood lets the console use 0.013 s/MB.
    std::vector<Goal> list = {
        relativeGoal("paced_cpu_share", "<= 1 x picocom", "picocom", 1),
        boundGoal("paced_output_ratio", "<= 3", 3),
        checkGoal("paced_screen_exact"),
        relativeGoal("flood_cpu_per_mb", "<= 0.26 x picocom", "picocom", 0.26),
        checkGoal("flood_screen_exact"),
        // The log costs the flood little beside the console's own figure without it.
        ownRelativeGoal("flood_log_cpu_per_mb", "<= 1.3 x flood_cpu_per_mb", "flood_cpu_per_mb",
                        1.3),
        checkGoal("flood_log_complete"),
        relativeGoal("key_latency_median", "<= picocom + 0.03 ms", "picocom", 1, 0.03),
        relativeGoal("key_latency_p99", "<= picocom + 0.2 ms", "picocom", 1, 0.2),
        boundGoal("key_latency_failures", "0", 0),
        relativeGoal("startup_first_output", "<= 0.57 x tio", "tio", 0.57),
        relativeGoal("peak_rss", "<= 2.6 x picocom", "picocom", 2.6),
        boundGoal("idle_cpu", "0", 0),
        boundGoal("idle_wakeups", "0", 0),
        boundGoal("enter_under_lf_flood_max", "<= 50 ms (a deadline)", 50),
        boundGoal("enter_under_esc_flood_max", "<= 50 ms (a deadline)", 50),
    };
    // The file goals follow the plan's sizes, so a quick plan gets checks for 10k and 100k lines
    // and a plan without file mode gets none.
    for (std::size_t lines : plan.fileLines)
        list.push_back(checkGoal(fileFigure(lines, "sent_exact")));
    // One size has nothing to be compared with. back and front are taken as largest and smallest,
    // so fileLines has to be in ascending order, as the plan's default and the quick plan have it.
    if (plan.fileLines.size() >= 2) {
        // Flat in the file's size: the largest file's peak against the smallest's.
        const std::string large = fileFigure(plan.fileLines.back(), "peak_rss");
        const std::string small = fileFigure(plan.fileLines.front(), "peak_rss");
        // If the smallest file peaks at 4000 kB, the largest may reach 4400 kB.
        list.push_back({large, "<= 1.1 x " + small, [=](const Results& r) {
                            double largest = r.value("korvex", large);
                            double smallest = r.value("korvex", small);
                            if (!std::isfinite(largest) || !std::isfinite(smallest))
                                return std::optional<bool>();
                            // Spelled out as an optional, since a lambda without a declared return
                            // type needs the same type from each return.
                            return std::optional<bool>(largest <= 1.1 * smallest);
                        }});
    }
    return list;
}

// Builds the list anew for each lookup and returns a copy, as the list ends with the call. A
// figure without a goal gives nothing, which the writers show as an empty cell.
std::optional<Goal> goalOf(const Plan& plan, const std::string& figure) {
    for (const Goal& goal : goalsFor(plan)) {
        if (goal.figure == figure) return goal;
    }
    return std::nullopt;
}

// Four outcomes: empty for no goal, "?" when a needed value is missing, "yes" and "NO".
// writeFileTable compares with "yes", so that word has to stay.
std::string metText(const std::optional<Goal>& goal, const Results& results) {
    if (!goal) return "";
    std::optional<bool> met = goal->met(results);
    if (!met) return "?";
    return *met ? "yes" : "NO";
}

std::string cpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // The line reads "model name", a tab, a colon, a blank and the name; adding 2 steps over
        // the colon and the blank. The first processor's line is taken, and "unknown" serves where
        // no such line exists.
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    }
    return "unknown";
}

std::string today() {
    std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
    return text;
}

std::string kernel() {
    utsname name{};
    return uname(&name) == 0 ? std::string(name.sysname) + " " + name.release : "unknown";
}

// The label "plain-copy" tells the role, so the program behind it is added for the reader; a
// version follows when one is known.
std::string peerName(const Contender& peer) {
    std::string name = peer.label == "plain-copy" ? "plain-copy (socat)" : peer.label;
    if (!peer.version.empty()) name += " " + peer.version;
    return name;
}

// Each peer takes two columns, its value and the ratio to it. Header, separator and rows must
// agree in their cells: three, then two a peer, then goal and met, so nine with two peers.
void writeTerminalTable(std::ostream& out, const Results& results, const Report& report) {
    out << "| figure | unit | korvex |";
    for (const Contender& peer : report.peers)
        out << " " << peer.label << " | korvex / " << peer.label << " |";
    out << " goal | met |\n|---|---|---|";
    for (std::size_t i = 0; i < report.peers.size(); ++i) out << "---|---|";
    out << "---|---|\n";
    for (const std::string& figure : results.figures()) {
        // These are measured for the console alone and have a table of their own.
        if (isFileFigure(figure)) continue;
        double console = results.value("korvex", figure);
        out << "| " << figure << " | " << results.unit(figure) << " | " << formatted(console)
            << " |";
        for (const Contender& peer : report.peers) {
            // A figure the peer never had, such as startup_new_directory, comes back as NaN and
            // fills both cells with "-".
            double other = results.value(peer.label, figure);
            out << " " << formatted(other) << " | "
                << (isCheck(results.unit(figure)) ? "-" : ratioText(console, other)) << " |";
        }
        std::optional<Goal> goal = goalOf(report.plan, figure);
        out << " " << (goal ? goal->text : "") << " | " << metText(goal, results) << " |\n";
    }
}

// Turns the file figures round: a row for each kind and a column for each size, where printFigures
// has a line for each pair. Without sizes even the heading is left out.
void writeFileTable(std::ostream& out, const Results& results, const Report& report) {
    const std::vector<std::size_t>& sizes = report.plan.fileLines;
    if (sizes.empty()) return;
    out << "\n## File mode: \"G\" over an instruction file\n\n| figure | unit |";
    for (std::size_t lines : sizes) out << " " << sizeName(lines) << " lines |";
    out << " goal | met |\n|---|---|";
    for (std::size_t i = 0; i < sizes.size(); ++i) out << "---|";
    out << "---|---|\n";
    // These are the name endings that measureFileRun gives its figures; a new one there needs an
    // entry here to be shown.
    for (const std::string what : {"lines_per_s", "cpu", "peak_rss", "sent_exact"}) {
        out << "| " << what << " | " << results.unit(fileFigure(sizes.front(), what)) << " |";
        for (std::size_t lines : sizes)
            out << " " << formatted(results.value("korvex", fileFigure(lines, what))) << " |";
        // One goal a row: on the largest file's figure, or on every file's.
        std::optional<Goal> goal = goalOf(report.plan, fileFigure(sizes.back(), what));
        std::string met = metText(goal, results);
        // Lets a failed check on a smaller file show through. With 100k "NO" and 1m "yes", met
        // starts as "yes" from the largest file and becomes "NO" at 100k. The peak_rss goal is no
        // check, so its verdict stays that of the largest file.
        for (std::size_t lines : sizes) {
            std::optional<Goal> each = goalOf(report.plan, fileFigure(lines, what));
            if (each && each->text == "holds" && metText(each, results) != "yes")
                met = metText(each, results);
        }
        out << " " << (goal ? goal->text : "") << " | " << met << " |\n";
    }
}

}  // namespace

// Takes the figures of one finished run. Samples pile up under label and name, NaN ones included,
// as value sorts those out later.
void Results::add(const std::string& label, const Figures& run) {
    for (const Figure& figure : run) {
        // A name enters the order when first seen, from whichever program, so the output keeps the
        // order of measuring and lists each name once.
        if (std::find(order_.begin(), order_.end(), figure.name) == order_.end())
            order_.push_back(figure.name);
        units_[figure.name] = figure.unit;
        values_[label][figure.name].push_back(figure.value);
    }
    // Counts calls, not figures: the console's terminal runs and file runs both add to its count.
    ++runs_[label];
}

// One number for a program's figure over its runs, or NaN when the program, the figure or a finite
// sample is missing.
double Results::value(const std::string& label, const std::string& figure) const {
    auto program = values_.find(label);
    if (program == values_.end()) return NotMeasured;
    auto found = program->second.find(figure);
    if (found == program->second.end()) return NotMeasured;
    std::vector<double> values;
    for (double value : found->second) {
        // Dropped before sorting, since NaN breaks the ordering std::sort relies on. A run that
        // missed this figure therefore does not weigh on the median of the others.
        if (std::isfinite(value)) values.push_back(value);
    }
    if (values.empty()) return NotMeasured;
    std::sort(values.begin(), values.end());
    // In ascending order the first value is the worst: runs of 1, 0 and 1 give 0, where a median
    // would hide the failure.
    if (isCheck(unit(figure))) return values.front();
    std::size_t middle = values.size() / 2;
    // 3, 1 and 2 give 2; an even count takes the mean of the middle pair, so 1, 2, 4 and 9 give 3.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string Results::unit(const std::string& figure) const {
    auto found = units_.find(figure);
    return found == units_.end() ? "" : found->second;
}

int Results::runs(const std::string& label) const {
    auto found = runs_.find(label);
    return found == runs_.end() ? 0 : found->second;
}

std::string formatted(double value) {
    if (!std::isfinite(value)) return "-";
    char text[32];
    // Whole values, such as counts and bytes, are shown without decimals. The rest get more
    // decimals the smaller they are: 123.456 gives "123.5", 2.5 gives "2.500" and 0.5 gives
    // "0.5000".
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else if (std::fabs(value) >= 100) {
        std::snprintf(text, sizeof text, "%.1f", value);
    } else if (std::fabs(value) >= 1) {
        std::snprintf(text, sizeof text, "%.3f", value);
    } else {
        std::snprintf(text, sizeof text, "%.4f", value);
    }
    return text;
}

// A line may read "flood_cpu_per_mb 0.0100 s/MB | picocom 0.0500 x0.20 | goal <= 0.26 x picocom:
// yes", where x is the console's value over the peer's.
void printFigures(std::ostream& out, const Results& results, const Report& report) {
    for (const std::string& figure : results.figures()) {
        double console = results.value("korvex", figure);
        out << figure << " " << formatted(console) << " " << results.unit(figure);
        if (!isFileFigure(figure)) {
            for (const Contender& peer : report.peers) {
                double other = results.value(peer.label, figure);
                out << " | " << peer.label << " " << formatted(other);
                if (!isCheck(results.unit(figure))) out << " x" << ratioText(console, other);
            }
        }
        if (std::optional<Goal> goal = goalOf(report.plan, figure))
            out << " | goal " << goal->text << ": " << metText(goal, results);
        out << "\n";
    }
}

// Writes the whole report: conditions, programs, both tables, unfinished runs and an explanation
// of the figures. The numbers in the explanation come from the plan where it holds them, so a
// quick run describes itself correctly; the wording around them is fixed and has to follow any
// change in how a figure is measured.
void writeMarkdown(std::ostream& out, const Results& results, const Report& report) {
    out << "# Benchmarks\n\n"
        << "Written by `bench/run.sh` on " << today() << ": " << std::thread::hardware_concurrency()
        << " cores (" << cpuModel() << "), " << kernel() << "; each figure the median of "
        << report.repeat << (report.repeat == 1 ? " run" : " runs")
        << " of each program (a check: the worst run), the programs taking turns.\n\n"
        << "Each program runs in its own 80 x 25 pseudo-terminal, whose output is read and "
           "counted, with a pseudo-terminal standing for the serial line (the console in "
           "terminal mode, on COM2 in its working directory). Absolute times differ between "
           "machines and runs: compare the programs of one run, as ratios.\n\n"
        << "`korvex` is the console as the Debian package builds it, with Debian's hardening, "
           "loading the terminfo library and the C++ runtime shared; `korvex-plain` the same "
           "console without the hardening (`-DKORVEX_HARDENING=OFF`); `korvex-static` the same "
           "console with both linked in (`-DKORVEX_STATIC_RUNTIME=ON`), which loads only the C "
           "library.\n\n"
        << "Measured beside korvex:";
    for (const Contender& peer : report.peers) out << " " << peerName(peer) << ";";
    if (report.peers.empty()) out << " none;";
    out << " not installed:";
    for (const std::string& missing : report.missing) out << " " << missing;
    if (report.missing.empty()) out << " none";
    out << ".\n\n";
    writeTerminalTable(out, results, report);
    writeFileTable(out, results, report);
    if (!report.failures.empty()) {
        out << "\n## Runs that did not finish\n\n";
        for (const std::string& failure : report.failures) out << "- " << failure << "\n";
    }
    // The plan keeps its periods in milliseconds and count() / 1000 is an integer division, so
    // 10,000 shows as 10 and a part of a second would be cut off.
    out << "\n## What the figures are\n\n"
        << "- `startup_first_output`: from the fork until the first byte on the terminal; the "
           "console in a working directory that holds the KORVEX.DAT of an earlier start.\n"
        << "- `startup_new_directory`: the same for the console's first start in a new "
           "directory, which creates KORVEX.DAT and syncs it to the disk before the screen.\n"
        << "- `startup_exec_floor`: the same for `printf x`, measured just before each program: "
           "the fork, the exec and the pseudo-terminal alone, below which no program starts.\n"
        << "- `idle_*`: CPU time, context switches and terminal bytes over "
        << report.plan.idle.count() / 1000 << " s with nothing happening.\n"
        << "- `key_latency_*`: Enter typed after a pause of " << report.plan.keyGap.count()
        << " ms until its CR is read on the line, over " << report.plan.keyTries << " keys.\n"
        << "- `flood_*`: " << report.plan.floodBytes << " bytes of " << report.plan.lineLength
        << "-character lines (CR LF after each) as fast as the line takes them: CPU per MB, "
           "terminal bytes per byte received, and whether the screen then shows the last "
           "lines exactly where they belong (the console: its reply pane).\n"
        << "- `flood_log_*`: the same flood to the console started with `--log FILE`: CPU per "
           "MB (beside `flood_cpu_per_mb`, without the log), and whether the log then holds "
           "every line of the flood as a reply line, in order.\n"
        << "- `paced_*`: the same lines at " << formatted(report.plan.pacedRate)
        << " bytes a second, one byte a write, for " << report.plan.paced.count() / 1000
        << " s: CPU time over the sending time, terminal bytes per byte received, the screen.\n"
        << "- `enter_under_*_flood_*`: Enter typed while the line is kept full of line feeds "
           "or of ESC bytes, until its CR is read on the line; "
        << report.plan.enterTries << " tries each, given up after "
        << report.plan.enterPatience.count() / 1000 << " s.\n"
        << "- `peak_rss`: the program's highest resident memory (VmHWM) at the end of the run.\n"
        << "- The benchmark reads each program's terminal as fast as it comes; what was drawn "
           "during the flood and the paced text is fed to its terminal emulator afterwards, for "
           "the screen check, and during the floods of Enter it is not looked at, so that the "
           "emulator's own speed holds no program up. A p99 of 200 is the second slowest key: "
           "load from other work on the machine shows in it first.\n"
        << "- File mode: the console on the main menu, \"F\", \"O\" and the file's name, then "
           "\"G\": lines sent per second until the last but one is on the line, CPU time, peak "
           "memory, and whether the line got every line sent exactly.\n";
}

}  // namespace bench
