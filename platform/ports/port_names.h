// What "COM1:" and "COM2:" open, in this order:
// 1. the device an admin names on the command line (--com1 PATH, --com2 PATH). Any name
//    works, a /dev/serial/by-id name included, with no link in the working directory;
// 2. else the working directory's COM1 or COM2 entry: a link to a serial device or a
//    pseudo-terminal (a dangling link is a port the machine lacks);
// 3. else /dev/ttyS0 or /dev/ttyS1.
#pragma once

#include <string>

namespace platform {

// The devices given on the command line for the two ports; empty when not given.
struct PortPaths {
    std::string com1Path;
    std::string com2Path;
};

// Where the path of a port comes from.
enum class PortOrigin {
    Option,      // given with --com1 or --com2
    LocalEntry,  // the COM1/COM2 entry in the current directory
    BuiltIn,     // /dev/ttyS0 or /dev/ttyS1
};

struct PortPath {
    std::string path;  // empty for a port number other than 1 and 2
    PortOrigin origin = PortOrigin::BuiltIn;
};

// The path port 1 or 2 opens now, looked up from the current directory. The path is
// empty for any other port number.
PortPath lookUpPort(int portNumber, const PortPaths& given = {});

// The port as the operator names it: "COM1:" or "COM2:".
std::string portName(int portNumber);

// The option that names port 1 or 2: "--com1" or "--com2".
std::string portOption(int portNumber);

}  // namespace platform
