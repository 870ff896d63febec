// What the machine says about the file behind "COM1:" or "COM2:", for the port report of
// the command line: the path the console opens (by serialDevicePath), where a link there
// leads, the device's stable /dev/serial/by-id name, whether the device is there and
// whether this user may open it, and who holds it. Gathering only looks: nothing is
// opened, so no modem line of a device moves.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/port_lock.h"

namespace platform {

// Whether a UART answers behind a serial device node, as far as the kernel says.
enum class UartPresence {
    Unknown,  // the kernel keeps no such word for the device (USB adapters, pseudo-terminals)
    Present,
    Missing,  // the node exists but no UART was found at its address
};

struct PortFacts {
    int portNumber = 0;
    std::string path;         // what the console opens: "COM1" here, or "/dev/ttyS0"
    bool localEntry = false;  // path is the COM1/COM2 entry in the current directory
    std::string linkTarget;   // the link at path as written; empty when path is no link
    std::string device;       // where path leads in the end; empty when it leads nowhere
    std::string byIdName;     // the by-id entry that leads to device; empty when none
    bool exists = false;      // the device is there
    bool characterDevice = false;
    UartPresence uart = UartPresence::Unknown;
    int accessError = 0;               // 0: this user may read and write it; else the check's errno
    std::string owner;                 // the device's owner by name (the number when it has none)
    gid_t groupId = 0;                 // the device's group
    std::string group;                 // its name (the number when it has none)
    mode_t mode = 0;                   // the device's permission bits
    bool inGroupNow = false;           // this process has the device's group
    bool listedInGroup = false;        // the group database gives the user that group
    std::optional<PortHolder> holder;  // another program that holds the device
};

// Where the machine keeps what gathering reads besides the port's own path.
struct PortFactsSources {
    std::string byIdDirectory = "/dev/serial/by-id";
    std::string ttyClassDirectory = "/sys/class/tty";  // <name>/type: the UART type, 0 for none
    std::vector<std::string> lockDirectories = defaultLockDirectories();
};

// The facts of port 1 or 2 as they stand now, looked up from the current directory.
PortFacts gatherPortFacts(int portNumber, const PortFactsSources& sources = {});

}  // namespace platform
