// The open string of the serial channel: "COM1:" or "COM2:", the baud rate, then
// ",N,8,1" and the handshake options, e.g. "COM2:1200,N,8,1,CS30000,DS30000".
//
// The baud rate is 300, 600, 1200, 2400, 4800 or 9600. The line is always no parity, 8
// data bits and 1 stop bit. The options CS<ms> (CTS time-out) and DS<ms> (DSR time-out)
// may come in either order, each at most once, with 0 to 65535 ms. 0 leaves the line
// unwatched; a missing option keeps the default time-out. Letters may be either case.
// Nothing else is accepted: no blanks, no other option.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace serial {

// Fills `settings` from the open string, including the open's wait for DSR (ten times the
// DSR time-out, at most 65535 ms). Returns false when the string cannot be parsed.
bool parseOpenString(std::string_view openString, platform::SerialSettings& settings);

}  // namespace serial
