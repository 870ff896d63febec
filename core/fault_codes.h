// The system's error codes for the faults the platform reports: what the operator is
// told when a file or the serial port fails. The platform says what went wrong in its
// own terms (a fault and the errno); only here does that become one of the numbers of
// core/error_codes.h.
#pragma once

#include "platform/files/files.h"
#include "platform/platform.h"

namespace core {

// 0 when the operation worked.
int errorCodeOf(const platform::FileStatus& status);
int errorCodeOf(const platform::SerialStatus& status);

}  // namespace core
