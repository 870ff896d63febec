// The session log's own lines, at the program's entry (`korvex --log FILE`): the log
// opened at the start, before the terminal is touched, or refused with a message; the
// first and the last line of each session, so that the sessions appended to one file stand
// apart; and the notice at the end when lines could not be written. The lines of what
// happens in between come from the folders that see it happen: the serial link
// (serial/line_log), the error handler (screen/error_message) and the restart (app/core).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/log_file.h"

namespace app {

// Opens the log; when it cannot, says why on `err` and gives null.
std::unique_ptr<platform::LogFile> openSessionLog(const std::string& path, std::FILE* err);

// "korvex 1.0.0 begins in DIRECTORY, time zone CET, UTC+01:00": the directory holds
// KORVEX.DAT and the COM links; the zone and its offset tell the hour repeated at the end
// of summer time apart. Texts from outside are written as replies are ([1B] for an Esc).
std::string sessionBeginsText(const std::string& workingDirectory, const std::string& zone);

// The first line of the session; also the lines a reopen of the log writes (SIGUSR1).
void logSessionBegins(platform::LogFile& log, const std::string& workingDirectory,
                      const std::string& zone);

// "korvex ends: HOW".
void logSessionEnds(platform::SessionLog& log, std::string_view how);

// What to say at the end when lines could not be written ("3 lines could not be written
// to the log x.log: No space left on device"); empty when every line was.
std::string unwrittenLinesNotice(const platform::LogFile& log);

}  // namespace app
