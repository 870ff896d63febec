/*
 * Translates the platform's file faults into the program's error numbers, with 0 for no fault and
 * several faults sharing one number.
 */
#include "app/fault_codes.h"

#include "app/error_codes.h"

namespace app {

int errorCodeOf(const platform::FileStatus& status) {
    using platform::FileFault;
    switch (status.fault) {
        case FileFault::None: return 0;
        case FileFault::NotFound: return FileNotFound;
        case FileFault::PathNotFound: return PathNotFound;
        case FileFault::AccessRefused:
        case FileFault::NotAFile:
        case FileFault::ReadOnly:
        case FileFault::OpenFailed: return PathFileAccess;
        case FileFault::NotOpen: return FileNotOpen;
        // A locked file gives AccessDenied, whereas AccessRefused above gives PathFileAccess; the
        // similar names do not pair up.
        case FileFault::Locked: return AccessDenied;
        case FileFault::BadName: return IllegalFileName;
        case FileFault::DiskFull: return DiskFull;
        case FileFault::TooManyFiles: return TooManyFiles;
        case FileFault::DeviceFailed:
        case FileFault::TransferFailed: return DeviceIoError;
    }
    // A value that matches no case counts as a device error, since 0 would read as success.
    return DeviceIoError;
}

}  // namespace app
