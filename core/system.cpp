/*
 * Hands the host's file reading to the download file; the host must outlive the System.
 */
#include "core/system.h"

System::System(platform::Platform& host) : platform(host) {
    file.downloadFile.useReading(host.fileReading());
}
