// The session log's own lines (`korvex --log FILE`). The entry opens the log before it
// touches the terminal, or refuses with a message. Each session gets a first and a last
// line, so sessions appended to one file stand apart. At the end comes a notice if some
// lines could not be written. The lines in between come from the folders that see the
// events: the serial link (serial/line_log.h), the error handler (screen/error_message.h)
// and the restart (app/core.h).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/log_file.h"

namespace app {

// Opens the log. When it cannot, says why on `err` and returns null.
std::unique_ptr<platform::LogFile> openSessionLog(const std::string& path, std::FILE* err);

// "korvex 1.0.0 begins in DIRECTORY, time zone CET, UTC+01:00". The directory holds
// KORVEX.DAT and the COM links. The zone and offset tell apart the hour repeated at the
// end of summer time. Outside texts are written as replies are ([1B] for an Esc).
std::string sessionBeginsText(const std::string& workingDirectory, const std::string& zone);

// Writes the session's first line, and sets the lines a reopen of the log writes
// (SIGUSR1).
void logSessionBegins(platform::LogFile& log, const std::string& workingDirectory,
                      const std::string& zone);

// Writes "korvex ends: HOW".
void logSessionEnds(platform::SessionLog& log, std::string_view how);

// The notice for lines that could not be written ("3 lines could not be written to the
// log x.log: No space left on device"); empty when every line was written.
std::string unwrittenLinesNotice(const platform::LogFile& log);

}  // namespace app
