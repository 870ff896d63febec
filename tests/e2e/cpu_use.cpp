/*
 * Sums a process's user and system time from its /proc stat line, and takes the difference of two
 * such readings around a timed wait.
 */
#include "tests/e2e/cpu_use.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace e2e {

long cpuTicks(int pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::ostringstream content;
    content << file.rdbuf();
    const std::string stat = content.str();
    // The fields after the command name, which stands in parentheses and may hold blanks.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long userTicks = 0;
    long systemTicks = 0;
    // Counting starts at 3 because the process id and the name, fields 1 and 2, are already cut
    // off.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) userTicks = std::stol(field);
        if (number == 15) systemTicks = std::stol(field);
    }
    return userTicks + systemTicks;
}

long ticksWhileWaiting(TerminalSession& session) {
    const long before = cpuTicks(session.pid());
    auto end = std::chrono::steady_clock::now() + 1500ms;
    session.waitUntil([&] { return std::chrono::steady_clock::now() >= end; });
    // At 100 ticks a second, one thread busy for the whole wait would add about 150.
    return cpuTicks(session.pid()) - before;
}

}  // namespace e2e
