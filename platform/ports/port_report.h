// The report of `korvex --ports`. For each port: a heading with the path the console
// opens, one labelled line per fact (where a link leads, the by-id name, the device, the
// kernel's console, this user's access, the programs that hold it, the far end of a
// pseudo-terminal), and the verdict (platform/ports/port_verdict.h). A fact that needs
// explaining gets indented lines below it. After the ports comes every serial device
// present, each with the option that gives it to the console.
#pragma once

#include <string>
#include <vector>

#include "platform/ports/device_survey.h"
#include "platform/ports/port_facts.h"

namespace platform {

// The heading and the lines of one port, each without its line end.
std::vector<std::string> describePort(const PortFacts& facts);

// The serial devices present, each with the option that would use it: the port that
// opens it now, else one of `ports` that needs a device.
std::vector<std::string> describeDevices(const std::vector<SerialDeviceEntry>& devices,
                                         const std::vector<PortFacts>& ports);

struct PortsReport {
    std::string text;
    int exitStatus = 0;  // 0 when some port can be used, 1 when none
};

// The whole report, and the exit status.
PortsReport reportPorts(const std::vector<PortFacts>& ports,
                        const std::vector<SerialDeviceEntry>& devices);

}  // namespace platform
