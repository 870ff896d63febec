/*
 * Settles which path stands behind a port number and spells the port's names. The choice is made
 * anew at each call, so it follows changes in the working directory.
 */
#include "platform/ports/port_names.h"

#include <sys/stat.h>

namespace platform {

PortPath lookUpPort(int portNumber, const PortPaths& given) {
    if (portNumber != 1 && portNumber != 2) return {};
    const std::string& option = portNumber == 1 ? given.com1Path : given.com2Path;
    if (!option.empty()) return {option, PortOrigin::Option};
    std::string local = "COM" + std::to_string(portNumber);
    struct stat entry {};
    // lstat does not follow links, so a dangling COM1 still wins over /dev/ttyS0.
    if (lstat(local.c_str(), &entry) == 0) return {local, PortOrigin::LocalEntry};
    return {portNumber == 1 ? "/dev/ttyS0" : "/dev/ttyS1", PortOrigin::BuiltIn};
}

std::string portName(int portNumber) {
    return "COM" + std::to_string(portNumber) + ":";
}

std::string portOption(int portNumber) {
    return "--com" + std::to_string(portNumber);
}

}  // namespace platform
