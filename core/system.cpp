/*
 * Binds the platform by reference, so host must outlive the System.
 */
#include "core/system.h"

System::System(platform::Platform& host) : platform(host) {}
