// The programs a benchmark run measures: the console itself and the serial terminals it
// is compared with, each as a command line that opens the line through a link.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Contender {
    std::string label;                 // the name figures are shown under
    std::vector<std::string> command;  // "{PORT}" in an argument becomes the link's path
    std::string linkName;              // the port link in the run's directory
    bool isConsole = false;            // the console: passes its start-up screens first
    std::string version;               // as the package gives it; empty when unknown
};

// The console built at `binary`, found by its link COM2 in its working directory: as the
// Debian package builds it (the terminfo library and the C++ runtime shared), shown as
// "korvex".
Contender console(const std::string& binary);

// The same console built with both linked in (KORVEX_STATIC_RUNTIME), measured beside it
// as "korvex-static".
Contender staticConsole(const std::string& binary);

// The same console built without Debian's hardening (KORVEX_HARDENING=OFF), measured
// beside it as "korvex-plain": what the hardening costs.
Contender plainConsole(const std::string& binary);

// The serial terminals found on the PATH, in a fixed order: picocom, tio, and socat as
// a plain copy of bytes (the floor of what any program costs here). Those not found are
// named in `missing`.
std::vector<Contender> installedPeers(std::vector<std::string>& missing);

}  // namespace bench
