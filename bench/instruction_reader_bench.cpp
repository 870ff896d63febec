// The instruction file reader on large files: lines of a typical length with DOS and with
// Linux line ends, one very long line, and a file full of NULs. The reader streams through a fixed
// buffer, so the memory it holds is the same whatever the file's size; the "peak_rss_kb" counter
// shows the process's peak, which stays near the size of the longest line (at most the 1 MiB a line
// keeps).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "filemode/instruction_reader.h"

namespace {

std::string writeFile(const std::string& name, const std::string& pattern, std::size_t size) {
    std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::size_t written = 0; written < size; written += pattern.size()) out << pattern;
    return path;
}

double peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

void readAll(benchmark::State& state, const std::string& path) {
    std::int64_t bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        filemode::InstructionReader reader;
        if (reader.open(path) != 0) {
            state.SkipWithError("cannot open the file");
            return;
        }
        std::string line;
        std::size_t lines = 0;
        while (!reader.atEnd() && reader.readLine(line) == 0) ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["peak_rss_kb"] = peakResidentKilobytes();
    std::filesystem::remove(path);
}

void ShortLines(benchmark::State& state) {
    std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    readAll(state, writeFile("korvex-bench-lines.txt", "MOVE X=1000 Y=-250 F=40\r\n", size));
}
BENCHMARK(ShortLines)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

void ShortLinuxLines(benchmark::State& state) {
    std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    readAll(state, writeFile("korvex-bench-linux.txt", "MOVE X=1000 Y=-250 F=40\n", size));
}
BENCHMARK(ShortLinuxLines)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

void OneLongLine(benchmark::State& state) {
    std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    readAll(state, writeFile("korvex-bench-long.txt", "ABCDEFGH", size));
}
BENCHMARK(OneLongLine)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

void OnlyNuls(benchmark::State& state) {
    std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    readAll(state, writeFile("korvex-bench-nul.txt", std::string(4096, '\0'), size));
}
BENCHMARK(OnlyNuls)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
