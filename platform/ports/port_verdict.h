// Whether the console can open a port, and if not, why. The verdict is made from the
// port's facts (platform/ports/port_facts.h). The open asks for it before it opens
// anything, and `korvex --ports` prints it, so the two always agree.
//
// Problems are checked in the order an open meets them: what the path leads to, this
// program's own terminal, a serial port without a UART, this user's access, then another
// program holding the port.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/ports/port_facts.h"

namespace platform {

enum class PortProblem {
    None,
    Missing,       // nothing there (a dangling link, no such device)
    LinkLoop,      // the links lead round in a loop
    Unreachable,   // the path cannot be followed (a directory this user may not enter)
    NotADevice,    // a directory, a plain file, a FIFO or a socket
    NotATerminal,  // a device, but no terminal: /dev/null, /dev/zero, a disk
    NotALine,      // a terminal, but no serial line: a virtual console, /dev/console, /dev/ptmx
    OwnTerminal,   // the terminal this program runs in
    NoUart,        // a serial port's name without a UART behind it
    AccessDenied,  // this user may not read and write it
    Held,          // another program holds it, with a lock or without
    NotLookedAt,   // its holders could not be looked for: no descriptor was left
};

struct PortVerdict {
    PortProblem problem = PortProblem::None;
    // What the open returns for the problem; no fault when the port is usable.
    // - PortMissing, with the errno an open would give (ENOENT, ELOOP, EISDIR, ENOTTY,
    //   ENODEV, EIO, EACCES, ...).
    // - OwnTerminal, with EBUSY.
    // - PortHeld, with the errno of the lock that refuses it: EEXIST for a lock file,
    //   EWOULDBLOCK for a lock on the device, EBUSY for a holder without a lock.
    // - TooManyFiles, with EMFILE or ENFILE.
    SerialStatus status;
    std::string reason;  // the problem in words: "it is this terminal"; empty when usable

    bool usable() const { return problem == PortProblem::None; }
};

// The verdict on a port from its facts.
PortVerdict judgePort(const PortFacts& facts);

// "usable", or "not usable: " and the reason.
std::string verdictText(const PortVerdict& verdict);

}  // namespace platform
