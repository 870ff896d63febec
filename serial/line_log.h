// The serial link's lines in the session log (`korvex --log FILE`): what is sent, what
// comes back, the port opening and closing, and the details of a port failure. While no
// log is kept, nothing here does any work or looks anything up.
//
// Text is written as the screen shows replies (see platform/text/shown_text.h). Sent bytes are
// logged as they go to the device, one line ("> ") per instruction. Each CR ends an
// instruction and is not shown, so the wake-up is two empty lines. Received bytes are
// logged as soon as the event core takes them from the device, so the log keeps what the
// screen may drop. There is one line ("< ") per reply line. It is written when its LF
// comes (a CR just before the LF is part of the line end), when the line has been quiet
// for ReplyQuietMs (the platform's quiet timer; later bytes start a new line), or when the
// port closes. A line longer than ReplyLineLimit bytes goes on in the next. Port lines
// ("* ") name the device and the baud rate.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "serial/serial_state.h"

struct System;

namespace serial {

inline constexpr char SentMark = '>';
inline constexpr char ReceivedMark = '<';
inline constexpr char PortMark = '*';

// A reply line is written once nothing more came for this long.
inline constexpr int ReplyQuietMs = 100;
// The most bytes of a reply in one line. A controller that never sends an LF keeps no
// more than this (and a byte) waiting.
inline constexpr std::size_t ReplyLineLimit = 4096;

using LogLineSink = std::function<void(std::string_view text)>;

// Hands the log lines of one send's bytes to `sink`.
void sentLines(std::string_view bytes, const LogLineSink& sink);

// Adds received bytes to the open reply line and hands each line they end to `sink`.
void takeReplyBytes(OpenReplyLine& line, std::string_view bytes, const LogLineSink& sink);

// Hands what the open reply line holds to `sink` (nothing when it is empty) and empties it.
void finishReplyLine(OpenReplyLine& line, const LogLineSink& sink);

// Logs a send's bytes as they go to the device.
void logSent(System& system, std::string_view bytes);

// Logs the bytes just taken from the device. With no bytes (nothing came at this handling
// point), writes the open reply line if it has gone quiet.
void logReceived(System& system, std::string_view bytes);

void logPortOpened(System& system, const platform::SerialSettings& settings);
// Writes the open reply line first, since nothing comes after the close.
void logPortClosed(System& system, int portNumber);

// What an instruction cut on the wire was, the program being asked to end while the line
// took no more of it: "an instruction was cut on the wire, 37 of its 101 bytes sent: MOVE
// 1[D]". Its bytes are shown as replies are, its CR too.
std::string cutText(std::string_view bytes, std::size_t bytesOut);

// The cut in the log, as a port line.
void logCut(System& system, std::string_view text);

// The step of a port's use that failed.
enum class PortStep { Opening, Sending, Receiving };

// The log detail of a failure of port 1 or 2 ("opening COM2: COM2 -> /dev/ttyUSB0: No
// such file or directory"). Empty when no log is kept.
std::string portFailureDetail(System& system, PortStep step, int portNumber,
                              const platform::SerialSettings& settings,
                              const platform::SerialStatus& status);

// Why a send went nowhere, with all its bytes, CR included ("not sent, no port is open:
// D=03/07/94[D]"). Empty when no log is kept.
std::string unsentDetail(System& system, std::string_view bytes);

// The log detail of a receive queue overflow. Empty when no log is kept.
std::string overflowDetail(System& system);

}  // namespace serial
