// Every serial device on the machine, for the port report: each ttyS name with a UART
// behind it, each ttyUSB and ttyACM adapter, and anything else /dev/serial/by-id names.
// Each comes with its by-id names (which stay with an adapter moved to another socket),
// its maker and model where udev's database gives them, and whether it is the kernel's
// console. The survey only reads the kernel's and udev's lists; it opens nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/ports/port_facts.h"

namespace platform {

struct SerialDeviceEntry {
    std::string name;                    // ttyUSB0
    std::string device;                  // /dev/ttyUSB0
    std::vector<std::string> byIdNames;  // its names under /dev/serial/by-id, in order
    std::string maker;                   // "FTDI"; empty when udev gives none
    std::string model;                   // "FT232R USB UART"; likewise
    std::string kernelConsole;           // as kernelConsoleOf: empty when it is not
};

// The devices in order: ttyS, ttyUSB, ttyACM, then the others, each family by number.
std::vector<SerialDeviceEntry> surveySerialDevices(const PortFactsSources& sources = {});

}  // namespace platform
