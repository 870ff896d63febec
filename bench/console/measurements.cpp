#include "bench/console/measurements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string_view>

#include "bench/console/process_meter.h"
#include "bench/console/session.h"
#include "bench/console/start_up.h"
#include "bench/console/text_lines.h"

namespace bench {

namespace {

constexpr double NotMeasured = std::numeric_limits<double>::quiet_NaN();

// Where each program shows what it receives: the console in its reply pane, right of
// the divider (column 51 by default) in the work area; a peer on the whole screen.
constexpr Pane ConsolePane{53, 80, 2, 24};
constexpr Pane PeerPane{1, ScreenColumns, 1, ScreenRows};

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// What the program spent from the phase's start to now.
class Phase {
public:
    explicit Phase(Session& session)
        : session_(session), usage_(usageOf(session.pid())), output_(session.terminalBytes()) {}

    double cpuSeconds() const {
        return static_cast<double>(usageOf(session_.pid()).cpuNanoseconds - usage_.cpuNanoseconds) /
               1e9;
    }
    double wakeups() const {
        return static_cast<double>(usageOf(session_.pid()).contextSwitches -
                                   usage_.contextSwitches);
    }
    double outputBytes() const { return static_cast<double>(session_.terminalBytes() - output_); }

private:
    Session& session_;
    Usage usage_;
    std::uint64_t output_;
};

double median(std::vector<double> values) {
    if (values.empty()) return NotMeasured;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The sample below which the share `fraction` of them lies (p99 of 200: the 199th).
double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return NotMeasured;
    std::sort(values.begin(), values.end());
    auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size()));
    return values[std::min(index, values.size() - 1)];
}

double maximum(const std::vector<double>& values) {
    return values.empty() ? NotMeasured : *std::max_element(values.begin(), values.end());
}

bool wireHasCr(const Session& session) {
    return session.wire.find('\r') != std::string::npos;
}

void reachReadyState(Session& session, const Contender& contender) {
    if (contender.isConsole) {
        session.serviceUntil([&] { return session.firstOutput().has_value(); }, 10s);
        passConsoleStartUp(session);
        enterTerminalMode(session);
    } else {
        awaitPortOpen(session);
    }
}

void measureStartUp(const Session& session, Figures& figures) {
    double firstOutput = session.firstOutput()
                             ? milliseconds(*session.firstOutput() - session.started())
                             : NotMeasured;
    figures.push_back({"startup_first_output", firstOutput, "ms"});
}

// The same start-up for a program that writes one byte and ends: what the fork, the exec
// and the pseudo-terminal cost on this machine before any program does its own work. The
// least of a few tries, as the first start of a run pays for caches the later ones find.
void measureExecFloor(Figures& figures) {
    const Contender floor{"exec-floor", {"printf", "x"}, "ttyBENCH0", false, ""};
    double least = NotMeasured;
    for (int attempt = 0; attempt < 5; ++attempt) {
        Session session(floor);
        try {
            session.serviceUntil([&] { return session.firstOutput().has_value(); }, 10s);
        } catch (const ProgramEnded&) {
            // printf ends at once: its byte was read before the end was seen, or never came.
        }
        if (!session.firstOutput()) continue;
        const double took = milliseconds(*session.firstOutput() - session.started());
        if (!std::isfinite(least) || took < least) least = took;
    }
    figures.push_back({"startup_exec_floor", least, "ms"});
}

void measureIdle(Session& session, const Plan& plan, Figures& figures) {
    Phase idle(session);
    session.serviceFor(plan.idle);
    figures.push_back({"idle_cpu", idle.cpuSeconds() * 1000, "ms"});
    figures.push_back({"idle_wakeups", idle.wakeups(), "count"});
    figures.push_back({"idle_output", idle.outputBytes(), "B"});
}

// Enter typed after a pause, until its CR is read on the line.
void measureKeyLatency(Session& session, const Plan& plan, Figures& figures) {
    std::vector<double> samples;
    int failures = 0;
    for (int attempt = 0; attempt < plan.keyTries; ++attempt) {
        session.serviceFor(plan.keyGap);
        session.wire.clear();
        const Clock::time_point typed = Clock::now();
        session.terminal().type("\r");
        if (session.serviceUntil([&] { return wireHasCr(session); }, 2s)) {
            samples.push_back(milliseconds(session.lastWire() - typed));
        } else {
            ++failures;
        }
    }
    figures.push_back({"key_latency_median", median(samples), "ms"});
    figures.push_back({"key_latency_p99", percentile(samples, 0.99), "ms"});
    figures.push_back({"key_latency_failures", static_cast<double>(failures), "count"});
}

// The terminal output of a phase, shown now, and kept when the plan asks for it.
void showAndCapture(Session& session, const Contender& contender, const Plan& plan,
                    const std::string& phase) {
    std::string drawn = session.showScreen(Session::Screen::Live);
    if (plan.captureDirectory.empty()) return;
    std::ofstream(plan.captureDirectory + "/" + contender.label + "-" + phase + ".out",
                  std::ios::binary)
        << drawn;
}

bool screenExact(Session& session, const Contender& contender,
                 const std::vector<std::string>& lines) {
    return paneShowsTail(session.terminal(), contender.isConsole ? ConsolePane : PeerPane, lines);
}

// As fast as the line takes it, until the program has read it all and drawn the rest.
void sendFlood(Session& session, std::string_view text) {
    for (std::size_t sent = 0; sent < text.size();) {
        if (session.service(Clock::now() + 1s, true))
            sent += session.port().send(text.substr(sent, 65536));
    }
    session.awaitSettled(500ms, 300s);
}

void measureFlood(Session& session, const Contender& contender, const Plan& plan,
                  Figures& figures) {
    const std::vector<std::string> lines = numberedLines(plan.floodBytes, plan.lineLength);
    const std::string text = asReceived(lines);
    session.showScreen(Session::Screen::Deferred);
    Phase flood(session);
    sendFlood(session, text);
    showAndCapture(session, contender, plan, "flood");
    const double megabytes = static_cast<double>(text.size()) / 1e6;
    figures.push_back({"flood_cpu_per_mb", flood.cpuSeconds() / megabytes, "s/MB"});
    figures.push_back(
        {"flood_output_ratio", flood.outputBytes() / static_cast<double>(text.size()), "B/B"});
    figures.push_back(
        {"flood_screen_exact", screenExact(session, contender, lines) ? 1.0 : 0.0, "bool"});
}

// The reply lines of a session log, in order: what follows the mark "<" on each line
// ("2026-12-25 11:08:32.123 < TEXT").
std::vector<std::string> loggedReplies(const std::string& path) {
    constexpr std::size_t MarkAt = 24;  // after the stamp and a blank
    std::ifstream log(path);
    std::vector<std::string> replies;
    for (std::string line; std::getline(log, line);) {
        if (line.size() >= MarkAt + 2 && line.compare(MarkAt, 2, "< ") == 0)
            replies.push_back(line.substr(MarkAt + 2));
    }
    return replies;
}

// The same flood to the console started with --log: its CPU beside the figure without the
// log, and whether the log has every line, in order.
void measureLoggedFlood(const Contender& console, const Plan& plan, Figures& figures) {
    Contender logged = console;
    logged.command.insert(logged.command.end(), {"--log", "session.log"});
    Session session(logged);
    reachReadyState(session, logged);
    const std::vector<std::string> lines = numberedLines(plan.floodBytes, plan.lineLength);
    const std::string text = asReceived(lines);
    session.showScreen(Session::Screen::Dropped);
    Phase flood(session);
    sendFlood(session, text);
    const double megabytes = static_cast<double>(text.size()) / 1e6;
    figures.push_back({"flood_log_cpu_per_mb", flood.cpuSeconds() / megabytes, "s/MB"});
    const bool complete = loggedReplies(session.directory() + "/session.log") == lines;
    figures.push_back({"flood_log_complete", complete ? 1.0 : 0.0, "bool"});
}

// One byte a write at the line's pace; the share of the time the program was on CPU.
void measurePaced(Session& session, const Contender& contender, const Plan& plan,
                  Figures& figures) {
    const auto bytes = static_cast<std::size_t>(plan.pacedRate * seconds(plan.paced));
    const std::vector<std::string> lines = numberedLines(bytes, plan.lineLength);
    const std::string text = asReceived(lines);
    session.showScreen(Session::Screen::Deferred);
    Phase paced(session);
    const Clock::time_point start = Clock::now();
    for (std::size_t sent = 0; sent < text.size();) {
        const auto due =
            start + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(static_cast<double>(sent) / plan.pacedRate));
        if (Clock::now() < due) {
            session.service(due);
        } else if (session.port().send(std::string_view(text).substr(sent, 1)) == 1) {
            ++sent;
        } else {
            session.service(Clock::now() + 1ms, true);
        }
    }
    const Clock::duration sending = Clock::now() - start;
    session.awaitSettled(500ms, 60s);
    showAndCapture(session, contender, plan, "paced");
    figures.push_back({"paced_cpu_share", paced.cpuSeconds() / seconds(sending) * 100, "%"});
    figures.push_back(
        {"paced_output_ratio", paced.outputBytes() / static_cast<double>(text.size()), "B/B"});
    figures.push_back(
        {"paced_screen_exact", screenExact(session, contender, lines) ? 1.0 : 0.0, "bool"});
}

// Keeps the line full of `chunk` until `done` holds or `patience` ran out.
bool floodUntil(Session& session, std::string_view chunk, const std::function<bool()>& done,
                Clock::duration patience) {
    const Clock::time_point deadline = Clock::now() + patience;
    while (!done()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        if (session.service(std::min(deadline, now + 100ms), true)) session.port().send(chunk);
    }
    return true;
}

// Enter typed while the controller floods bytes that are slow to show, until its CR is
// on the line. The flood runs a while first, so that a backlog waits.
void measureEnterUnderFlood(Session& session, const Plan& plan, std::string_view kind, char byte,
                            Figures& figures) {
    const std::string chunk(4096, byte);
    std::vector<double> samples;
    int failures = 0;
    for (int attempt = 0; attempt < plan.enterTries && failures == 0; ++attempt) {
        floodUntil(
            session, chunk, [] { return false; }, 300ms);
        session.wire.clear();
        const Clock::time_point typed = Clock::now();
        session.terminal().type("\r");
        if (floodUntil(
                session, chunk, [&] { return wireHasCr(session); }, plan.enterPatience)) {
            samples.push_back(milliseconds(session.lastWire() - typed));
        } else {
            ++failures;  // no more tries: each would take as long
            samples.push_back(milliseconds(plan.enterPatience));
            session.serviceUntil([&] { return wireHasCr(session); }, 120s);
        }
        session.awaitSettled(300ms, 300s);
    }
    const std::string name = "enter_under_" + std::string(kind) + "_flood";
    figures.push_back({name + "_median", median(samples), "ms"});
    figures.push_back({name + "_max", maximum(samples), "ms"});
    figures.push_back({name + "_failures", static_cast<double>(failures), "count"});
}

std::string instructionLine(std::size_t number) {
    char line[64];
    std::snprintf(line, sizeof line, "N%07zu MOVE X=%zu Y=-%zu F=40", number, number % 10000,
                  (number * 7) % 1000);
    return line;
}

}  // namespace

std::string sizeName(std::size_t lines) {
    if (lines % 1'000'000 == 0) return std::to_string(lines / 1'000'000) + "m";
    if (lines % 1'000 == 0) return std::to_string(lines / 1'000) + "k";
    return std::to_string(lines);
}

// The console's first start in a new directory, which creates KORVEX.DAT and syncs it to
// the disk; what it wrote there is `settings`, for the starts after it.
void measureFirstStart(const Contender& console, Figures& figures, std::string& settings) {
    Session session(console);
    reachReadyState(session, console);
    double firstOutput = session.firstOutput()
                             ? milliseconds(*session.firstOutput() - session.started())
                             : NotMeasured;
    figures.push_back({"startup_new_directory", firstOutput, "ms"});
    std::ifstream file(session.directory() + "/KORVEX.DAT", std::ios::binary);
    settings.assign(std::istreambuf_iterator<char>(file), {});
}

Figures measureTerminalRun(const Contender& contender, const Plan& plan) {
    Figures figures;
    // The console is measured as an operator starts it every day: in its working
    // directory, which holds the KORVEX.DAT of an earlier start.
    std::string settings;
    if (contender.isConsole) measureFirstStart(contender, figures, settings);
    measureExecFloor(figures);
    Session session(contender, settings);
    reachReadyState(session, contender);
    measureStartUp(session, figures);
    if (plan.includes("idle")) measureIdle(session, plan, figures);
    if (plan.includes("keys")) measureKeyLatency(session, plan, figures);
    if (plan.includes("flood")) {
        measureFlood(session, contender, plan, figures);
        if (contender.isConsole) measureLoggedFlood(contender, plan, figures);
    }
    if (plan.includes("paced")) measurePaced(session, contender, plan, figures);
    if (plan.includes("enter")) {
        session.showScreen(Session::Screen::Dropped);
        measureEnterUnderFlood(session, plan, "lf", '\n', figures);
        measureEnterUnderFlood(session, plan, "esc", '\x1b', figures);
    }
    figures.push_back(
        {"peak_rss", static_cast<double>(peakResidentKilobytes(session.pid())), "kB"});
    return figures;
}

Figures measureFileRun(const Contender& console, std::size_t lines) {
    Session session(console);
    const std::string name = "RUN.TXT";
    std::string expected;  // the run sends every line but the last, which stays shown
    {
        std::ofstream file(session.directory() + "/" + name, std::ios::binary);
        for (std::size_t number = 1; number <= lines; ++number) {
            std::string line = instructionLine(number);
            file << line << "\r\n";
            if (number < lines) expected += line + "\r";
        }
    }
    session.serviceUntil([&] { return session.firstOutput().has_value(); }, 10s);
    passConsoleStartUp(session);
    openInFileMode(session, name);

    std::size_t sentLines = 0;
    std::size_t scanned = 0;
    auto allSent = [&] {
        for (; scanned < session.wire.size(); ++scanned) sentLines += session.wire[scanned] == '\r';
        return sentLines >= lines - 1;
    };
    session.showScreen(Session::Screen::Dropped);
    Phase run(session);
    const Clock::time_point typed = Clock::now();
    session.terminal().type("g");
    bool finished = session.serviceUntil(allSent, 1800s);
    const Clock::duration sending = session.lastWire() - typed;
    session.awaitSettled(500ms, 60s);

    const std::string prefix = "file_" + sizeName(lines) + "_";
    return {
        {prefix + "lines_per_s",
         finished ? static_cast<double>(lines - 1) / seconds(sending) : NotMeasured, "lines/s"},
        {prefix + "cpu", run.cpuSeconds(), "s"},
        {prefix + "peak_rss", static_cast<double>(peakResidentKilobytes(session.pid())), "kB"},
        {prefix + "sent_exact", session.wire == expected ? 1.0 : 0.0, "bool"},
    };
}

}  // namespace bench
