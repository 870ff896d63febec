// What the machine says about the file behind "COM1:" or "COM2:": the path the console
// opens (platform/ports/port_names.h), where a link there leads, what kind of file it ends
// in, whether it is this program's terminal or the kernel's console, whether this user may
// open it, and who else uses it.
//
// Looking opens nothing, so no modem line moves and a device that is not a terminal is
// never opened. The verdict is made from these facts (platform/ports/port_verdict.h). The
// report adds the names an admin needs (the by-id name, the device's owner and group).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/ports/port_names.h"
#include "platform/ports/port_users.h"

namespace platform {

// Whether a UART answers behind a serial device node, as far as the kernel says.
enum class UartPresence {
    Unknown,  // the kernel keeps no such word for the device (USB adapters, pseudo-terminals)
    Present,
    Missing,  // the node exists but no UART was found at its address
};

// What the path finally leads to.
enum class PortKind {
    Missing,      // nothing there, a link that leads nowhere, /dev/tty without a controlling
                  // terminal (lookError says which: ENOENT, ENOTDIR, ENXIO)
    LinkLoop,     // links that lead round in a loop
    Unreachable,  // it cannot be looked at, e.g. a directory on the way this user may not enter
    Directory,
    PlainFile,
    Fifo,
    Socket,
    BlockDevice,
    NotATerminal,  // a character device no terminal driver serves (/dev/null, /dev/zero)
    NotALine,      // a terminal that is no serial line: a virtual console, /dev/console, /dev/ptmx
    Terminal,      // a serial line: a serial driver's device or a pseudo-terminal's slave
};

struct PortFacts {
    int portNumber = 0;
    std::string path;  // what the console opens: the option's path, "COM1" here, "/dev/ttyS0"
    PortOrigin origin = PortOrigin::BuiltIn;
    std::string linkTarget;  // the link at path as written; empty when path is no link
    std::string device;      // where path finally leads; empty when it leads nowhere
    PortKind kind = PortKind::Missing;
    int lookError = 0;         // the errno of looking, for Missing, LinkLoop and Unreachable
    dev_t deviceNumber = 0;    // a device's major and minor number
    std::string terminalRole;  // for NotALine, what the terminal is: "a virtual console"
    UartPresence uart = UartPresence::Unknown;
    bool ownTerminal = false;   // the terminal this program runs in
    std::string kernelConsole;  // how the kernel names it as its console; empty when it is not
    int accessError = 0;        // 0: this user may read and write it; else the check's errno
    gid_t groupId = 0;          // the device's group
    mode_t mode = 0;            // the device's permission bits
    PortUsers users;            // other processes that hold it, or hold its far end

    // Added for the report by gatherPortFacts.
    std::string byIdName;        // the by-id entry that leads to device; empty when none
    std::string owner;           // the device's owner by name (the number when it has none)
    std::string group;           // its group's name (the number when it has none)
    bool inGroupNow = false;     // this process has the device's group
    bool listedInGroup = false;  // the group database gives the user that group
};

// Where the machine keeps what looking reads, besides the port's own path. Tests point
// these elsewhere.
struct PortFactsSources {
    std::string byIdDirectory = "/dev/serial/by-id";
    std::string ttyClassDirectory = "/sys/class/tty";  // <name>/type: the UART type, 0 for none
    std::vector<std::string> lockDirectories = defaultLockDirectories();
    std::string ttyDriversFile = "/proc/tty/drivers";  // the device numbers of terminal drivers
    std::string consolesFile = "/proc/consoles";       // the kernel's consoles, by device number
    std::string kernelCommandLine = "/proc/cmdline";   // console=NAME,...
    std::string deviceDirectory = "/dev";              // the device nodes by name
    std::string udevDataDirectory = "/run/udev/data";  // c<major>:<minor>: E:ID_VENDOR=...
};

// The facts about port 1 or 2 that the verdict needs, as they stand now. The port is
// looked up from the current directory and the paths given on the command line.
PortFacts lookAtPort(int portNumber, const PortPaths& given = {},
                     const PortFactsSources& sources = {});

// As lookAtPort, plus the names the report gives.
PortFacts gatherPortFacts(int portNumber, const PortPaths& given = {},
                          const PortFactsSources& sources = {});

// Whether device number `device` is the terminal this program runs in: its controlling
// terminal, or the terminal on its standard input, output or error.
bool isOwnTerminal(dev_t device);

// How the kernel names device `name` (ttyS0), number `device`, as its console:
// "console=ttyS0" from its command line, or "/proc/consoles"; empty when it is not one.
std::string kernelConsoleOf(const std::string& name, dev_t device, const PortFactsSources& sources);

}  // namespace platform
