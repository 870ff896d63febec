// Turns the platform's file and serial faults into the system's error codes
// (core/error_codes.h). This is the only place where that happens.
#pragma once

#include "platform/files/files.h"
#include "platform/platform.h"

namespace core {

// The error code for the status; 0 when the operation worked.
int errorCodeOf(const platform::FileStatus& status);
int errorCodeOf(const platform::SerialStatus& status);

}  // namespace core
