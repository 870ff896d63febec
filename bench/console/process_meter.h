// What a running program costs, read from /proc: CPU time on every thread, context
// switches (each a wake-up or a preemption), and its peak resident memory.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct Usage {
    std::int64_t cpuNanoseconds = 0;   // on CPU, summed over the process's threads
    std::int64_t contextSwitches = 0;  // voluntary and involuntary
};

// The usage of process `pid` so far; zeros once it has gone.
Usage usageOf(int pid);

// The highest resident memory the process has had (VmHWM), in kB; 0 once it has gone.
long peakResidentKilobytes(int pid);

// Whether the process has the file `path` open (as a descriptor of its own).
bool holdsOpen(int pid, const std::string& path);

}  // namespace bench
