// The serial link in the record of the session (`korvex --log FILE`): what is sent, what
// comes back, the port opened and closed, and what a port's failure was beyond its
// message. Nothing is done, and nothing is looked up, while no log is kept.
//
// Principle of operation. Every text is written as the screen shows replies (printable
// characters as they are, other bytes as "[1B]", serial/shown_bytes). What is sent is
// logged as it is handed to the device, one line ("> ") per instruction: each CR ends one
// and is not shown, so the wake-up is two empty instructions. What comes back is logged
// when the event core takes it from the device, before anything else happens to it (the
// screen may drop what it cannot hold; the log keeps it): one line ("< ") per reply line,
// written when its LF comes (a CR just before the LF belongs to the line end), or when the
// line has been quiet for ReplyQuietMs (the platform's quiet timer; what follows then goes
// on a line of its own), or when the port closes. A line longer than ReplyLineLimit bytes
// goes on in the next. The port's lines ("* ") name the device and the baud rate.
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
// The most bytes of a reply in one line, so that a controller that never sends an LF
// keeps no more than this (and a byte) waiting.
inline constexpr std::size_t ReplyLineLimit = 4096;

using LogLineSink = std::function<void(std::string_view text)>;

// The lines of the bytes of one send, to `sink`.
void sentLines(std::string_view bytes, const LogLineSink& sink);

// Adds received bytes to the open reply line, handing every line they end to `sink`.
void takeReplyBytes(OpenReplyLine& line, std::string_view bytes, const LogLineSink& sink);

// Hands what the open reply line holds to `sink` (nothing when it is empty) and empties it.
void finishReplyLine(OpenReplyLine& line, const LogLineSink& sink);

// The bytes of a send, as it is handed to the device.
void logSent(System& system, std::string_view bytes);

// The bytes just taken from the device (none at a handling point where nothing came: the
// open reply line is then written if it has gone quiet).
void logReceived(System& system, std::string_view bytes);

void logPortOpened(System& system, const platform::SerialSettings& settings);
// The open reply line first: nothing comes after the close.
void logPortClosed(System& system, int portNumber);

// What an instruction cut on the wire was, the program being asked to end while the line
// took no more of it: "an instruction was cut on the wire, 37 of its 101 bytes sent: MOVE
// 1[D]". Its bytes are shown as replies are, its CR too.
std::string cutText(std::string_view bytes, std::size_t bytesOut);

// The cut in the log, as a port line.
void logCut(System& system, std::string_view text);

// The step of a port's use that failed.
enum class PortStep { Opening, Sending, Receiving };

// What a failure of port 1 or 2 was, for the message's line in the log ("opening COM2:
// COM2 -> /dev/ttyUSB0: No such file or directory"). Empty when no log is kept.
std::string portFailureDetail(System& system, PortStep step, int portNumber,
                              const platform::SerialSettings& settings,
                              const platform::SerialStatus& status);

// Why a send went nowhere, with every byte it held, its CR too ("not sent, no port is
// open: D=03/07/94[D]").
// Empty when no log is kept.
std::string unsentDetail(System& system, std::string_view bytes);

// What an overflow of the receive queue was, for the message's line. Empty when no log is
// kept.
std::string overflowDetail(System& system);

}  // namespace serial
