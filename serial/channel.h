// The serial channel to the controller, `comChannel`. serial/ is the system's serial link:
// this channel, the port dialog (serial/port_setup.h), the receive display
// (serial/receive_display.h) and the session log's serial lines (serial/line_log.h). It
// owns the channel and its receive queue, the current port and the reply positions on the
// pages (serial/serial_state.h). It calls the platform's serial device, the event sources,
// the screen operations and the error handler.
//
// A port opens from an open string such as "COM2:1200,N,8,1,CS30000,DS30000" (see
// serial/open_string.h). Bytes are sent unchanged; the device waits for CTS and DSR.
// Opening a port binds takeInReceived as the event core's serial intake; closing unbinds
// it. At each handling point the intake moves the device's bytes into the queue and raises
// the port's data-arrived event. Its handler, the receive display, takes the whole queue
// and any failure at once (takeArrived) and shows the bytes right of the divider.
//
// Failure codes: 64 an open string that cannot be parsed, 68 a port the machine lacks, 24
// a modem line that stays off, 57 a receive fault, 69 a receive queue overflow. A receive
// failure is kept beside the queued bytes, not among them; the receive display reports it.
#pragma once

#include <string>
#include <string_view>

#include "serial/serial_state.h"

struct System;

namespace serial {

void openPort(System& system, std::string_view openString);
void closePort(System& system);
void sendText(System& system, std::string_view text);
void sendLine(System& system, std::string_view text);

// Takes all queued bytes into `bytes` (replacing what it held) and returns the failure
// noted with them (57, 69 or 0). Neither waits nor reports; the caller reports the failure.
// The queue and `bytes` swap buffers, so batch after batch allocates and copies nothing.
int takeArrived(System& system, std::string& bytes);

// Reports a failure that takeArrived returned, with its detail for the session log.
void reportArrivedFailure(System& system, int code);

// The serial intake: moves the device's bytes into the queue and raises the open port's
// data-arrived event. The event core runs it at every handling point while a port is open.
void takeInReceived(System& system);

}  // namespace serial
