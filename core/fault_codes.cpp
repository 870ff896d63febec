/*
 * Each overload switches on the status's fault alone and folds related faults into one code, so a
 * caller that holds only the code cannot tell the merged cases apart.
 */
#include "core/fault_codes.h"

#include "core/error_codes.h"

namespace core {

int errorCodeOf(const platform::FileStatus& status) {
    using platform::FileFault;
    // There is no default label, so a compiler that checks enum switches can point out a fault
    // added without a case.
    switch (status.fault) {
        case FileFault::None: return 0;
        case FileFault::NotFound: return FileNotFound;
        case FileFault::PathNotFound: return PathNotFound;
        case FileFault::AccessRefused:
        case FileFault::NotAFile:
        case FileFault::ReadOnly:
        case FileFault::OpenFailed: return PathFileAccess;
        case FileFault::NotOpen: return FileNotOpen;
        // A locked file gives 70, as a held serial port does, not the 75 of refused access.
        case FileFault::Locked: return AccessDenied;
        case FileFault::BadName: return IllegalFileName;
        case FileFault::DiskFull: return DiskFull;
        case FileFault::TooManyFiles: return TooManyFiles;
        case FileFault::DeviceFailed:
        case FileFault::TransferFailed: return DeviceIoError;
    }
    // Reached only by a value with no case above; it becomes 57, since 0 would pass for success.
    return DeviceIoError;
}

int errorCodeOf(const platform::SerialStatus& status) {
    using platform::SerialFault;
    switch (status.fault) {
        case SerialFault::None: return 0;
        case SerialFault::PortMissing: return PortNotPresent;
        case SerialFault::PortHeld: return AccessDenied;
        case SerialFault::OwnTerminal: return FileAlreadyOpen;
        case SerialFault::TooManyFiles: return TooManyFiles;
        case SerialFault::TimedOut:
        case SerialFault::Abandoned: return SerialTimeout;
        case SerialFault::LineCondition:
        case SerialFault::Overrun:
        case SerialFault::DeviceGone: return DeviceIoError;
    }
    return DeviceIoError;
}

}  // namespace core
