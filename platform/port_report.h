// The port report of `korvex --ports`: for each port a heading with the path the console
// opens, then one labelled line per fact (where a link leads, the by-id name, the
// device, this user's access, another program that holds it) and the verdict. A fact that needs
// explaining carries its explanation on indented lines below it.
#pragma once

#include <string>
#include <vector>

#include "platform/port_facts.h"

namespace platform {

// The console can open the port: the device is there, is a character device with a
// UART (or at least no word of a missing one), this user may read and write it and no
// other program holds it.
bool portUsable(const PortFacts& facts);

// The heading and the lines of one port, each without its line end.
std::vector<std::string> describePort(const PortFacts& facts);

struct PortsReport {
    std::string text;
    int exitStatus = 0;  // 0 when some port can be used, 1 when none
};

PortsReport reportPorts(const std::vector<PortFacts>& ports);

}  // namespace platform
