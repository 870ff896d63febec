/*
 * Turns the facts gathered about a port into one verdict: the problem, the fault and errno for the
 * open to return, and a reason in words. judgePort returns at the first check that fails, so the
 * order of its checks decides which of several problems is reported. A path that leads to no
 * terminal goes to judgeFile, which sorts it by kind. Nothing here opens the device or keeps state
 * between calls.
 */
#include "platform/ports/port_verdict.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {

namespace {

PortVerdict refused(PortProblem problem, SerialFault fault, int osError, std::string reason) {
    return {problem, {fault, osError}, std::move(reason)};
}

PortVerdict missing(PortProblem problem, int osError, std::string reason) {
    return refused(problem, SerialFault::PortMissing, osError, std::move(reason));
}

PortVerdict notADevice(int osError, const std::string& what) {
    return missing(PortProblem::NotADevice, osError, "it is " + what + ", not a serial device");
}

// Takes the errno as an argument because it was stored with the facts earlier; the global errno
// may have changed since. EACCES gives "it cannot be reached (Permission denied)".
std::string withError(const std::string& text, int error) {
    return text + " (" + std::strerror(error) + ")";
}

// The errno with which the open's lock refuses the first holder.
int refusalOf(const PortHolder& holder) {
    switch (holder.by) {
        case PortHolder::Lock::LockFile:
        case PortHolder::Lock::HiddenLockFile: return EEXIST;
        case PortHolder::Lock::DeviceLock: return EWOULDBLOCK;
        case PortHolder::Lock::None: break;
    }
    return EBUSY;
}

// The verdict on a path that leads to something other than a terminal device.
PortVerdict judgeFile(const PortFacts& facts) {
    switch (facts.kind) {
        case PortKind::Missing:
            if (facts.lookError == ENOENT || facts.lookError == ENOTDIR) {
                return missing(PortProblem::Missing, facts.lookError, "it does not exist");
            }
            // Opening /dev/tty fails with ENXIO when the process has no controlling terminal, so
            // the name exists and "it does not exist" would mislead.
            if (facts.lookError == ENXIO) {
                return missing(PortProblem::Missing, ENXIO,
                               "this program has no controlling terminal");
            }
            return missing(PortProblem::Missing, facts.lookError,
                           withError("it is not there", facts.lookError));
        case PortKind::LinkLoop:
            return missing(PortProblem::LinkLoop, ELOOP, "its links lead round in a loop");
        case PortKind::Unreachable:
            return missing(PortProblem::Unreachable, facts.lookError,
                           withError("it cannot be reached", facts.lookError));
        case PortKind::Directory: return notADevice(EISDIR, "a directory");
        case PortKind::PlainFile: return notADevice(ENOTTY, "a plain file");
        case PortKind::Fifo: return notADevice(ENOTTY, "a FIFO");
        case PortKind::Socket: return notADevice(ENOTTY, "a socket");
        case PortKind::BlockDevice:
            return missing(PortProblem::NotATerminal, ENOTTY,
                           "it is a block device, not a serial device");
        case PortKind::NotATerminal:
            return missing(PortProblem::NotATerminal, ENOTTY,
                           "it is a device but no terminal, so no serial port");
        case PortKind::NotALine:
            return missing(PortProblem::NotALine, ENODEV,
                           "it is " + facts.terminalRole + ", not a serial line");
        case PortKind::Terminal: break;
    }
    // Not reached from judgePort, which keeps terminals to itself. An empty verdict means usable.
    return {};
}

}  // namespace

PortVerdict judgePort(const PortFacts& facts) {
    if (facts.path.empty()) return missing(PortProblem::Missing, ENODEV, "there is no such port");
    if (facts.kind != PortKind::Terminal) return judgeFile(facts);
    // Asked before the holders, since other programs in this terminal, such as the shell, may have
    // it open too and would be reported instead.
    if (facts.ownTerminal) {
        return refused(PortProblem::OwnTerminal, SerialFault::OwnTerminal, EBUSY,
                       "it is this terminal");
    }
    if (facts.uart == UartPresence::Missing) {
        return missing(PortProblem::NoUart, EIO, "the kernel found no UART behind it");
    }
    if (facts.accessError != 0) {
        return missing(PortProblem::AccessDenied, facts.accessError,
                       withError("this user may not open it", facts.accessError));
    }
    // A look that failed may have taken the far end for a holder, or missed one.
    if (facts.users.lookError != 0) {
        // Must precede the holders' check: after EMFILE an empty list would otherwise pass as
        // usable.
        return refused(
            PortProblem::NotLookedAt, SerialFault::TooManyFiles, facts.users.lookError,
            withError("who else uses it could not be looked for", facts.users.lookError));
    }
    const std::vector<PortHolder>& holders = facts.users.holders;
    if (!holders.empty()) {
        // Only the first holder sets the errno, while the count picks the wording: a lock file's
        // holder followed by one without a lock gives EEXIST and "other programs hold it".
        return refused(PortProblem::Held, SerialFault::PortHeld, refusalOf(holders.front()),
                       holders.size() == 1 ? "another program holds it" : "other programs hold it");
    }
    // The far ends and othersHidden do not count against the port: a pseudo-terminal whose master
    // alone is held is usable.
    return {};
}

std::string verdictText(const PortVerdict& verdict) {
    return verdict.usable() ? "usable" : "not usable: " + verdict.reason;
}

}  // namespace platform
