/*
 * Reads a process's costs and open files from Linux's /proc, afresh at each call. The usage is a
 * running total, so a caller takes it twice and subtracts.
 */
#include "bench/console/process_meter.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace bench {

namespace {

namespace fs = std::filesystem;

std::string processDirectory(int pid) {
    return "/proc/" + std::to_string(pid);
}

// The value of a "Name:   value ..." line of a status file, or 0.
long statusField(const fs::path& status, const std::string& name) {
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line)) {
        // Matching from the line's start keeps "voluntary_ctxt_switches" from hitting the
        // "nonvoluntary" line. stol skips the blanks and stops at the unit: "VmHWM:   5120 kB"
        // gives 5120.
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    }
    return 0;
}

}  // namespace

// Summed over the threads alive now, as the status file of a process counts only its main thread's
// switches.
Usage usageOf(int pid) {
    Usage usage;
    std::error_code error;
    for (const fs::directory_entry& task :
         fs::directory_iterator(processDirectory(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        std::int64_t onCpu = 0;
        if (schedstat >> onCpu) usage.cpuNanoseconds += onCpu;
        usage.contextSwitches += statusField(task.path() / "status", "voluntary_ctxt_switches") +
                                 statusField(task.path() / "status", "nonvoluntary_ctxt_switches");
    }
    return usage;
}

long peakResidentKilobytes(int pid) {
    return statusField(processDirectory(pid) + "/status", "VmHWM");
}

// Compares with the resolved target, so `path` must be the device itself and not a link to it.
bool holdsOpen(int pid, const std::string& path) {
    std::error_code error;
    for (const fs::directory_entry& descriptor :
         fs::directory_iterator(processDirectory(pid) + "/fd", error)) {
        fs::path target = fs::read_symlink(descriptor.path(), error);
        if (!error && target == path) return true;
    }
    return false;
}

}  // namespace bench
