// Every serial device present on the machine, for the port report: each ttyS name with a
// UART behind it, each ttyUSB and ttyACM adapter, and whatever else /dev/serial/by-id
// names; with the adapter's by-id names (which stay with it when it is plugged in
// elsewhere), its maker and model where udev's database gives them, and whether it is the
// kernel's console. Surveying only reads the kernel's and udev's lists: nothing is opened.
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

// The devices in order: ttyS, ttyUSB, ttyACM, then the others, each by its number.
std::vector<SerialDeviceEntry> surveySerialDevices(const PortFactsSources& sources = {});

}  // namespace platform
