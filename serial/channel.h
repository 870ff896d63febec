// The serial channel to the controller, `comChannel`: opened from an open string such as
// "COM2:1200,N,8,1,CS30000,DS30000", bytes sent unchanged with CTS/DSR handshake, and a
// receive queue filled from the device at every handling point. Failures go to the error
// handler: 64 an open string that cannot be parsed, 68 a port the machine lacks, 24 a
// modem line that stays off, 57 a receive fault, 69 a receive queue overflow. A receive
// failure is noted beside the queued bytes, never counted among them, and reported by
// the receive display, which takes them (takeArrived).
//
// Principle of operation. Opening a port binds takeInReceived as the event core's serial
// intake, and closing it unbinds it: at every handling point the intake moves what the
// device has straight into the queue and raises the port's data-arrived event;
// its handler, the receive display (serial/receive_display), takes the whole queue and
// the failure in one take and shows the bytes in the pane right of the divider. Sends go
// straight to the device and wait there for CTS and DSR. The port dialog
// (serial/port_setup) reopens the channel and sends the wake-up and the clock commands.
// Owns: the channel with its queue, the port in force and the reply places on the pages
// (serial/serial_state.h). Calls: the platform's serial device and open, the event
// sources, the screen's operations and the error handler (faults turned into codes by
// core/fault_codes).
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

// Everything queued and the failure noted with it (57, 69 or 0), both taken, without
// waiting and without reporting; the caller reports the failure. The bytes replace what
// `bytes` held. The queue and `bytes` trade their buffers, so that taking batch after batch
// allocates and copies nothing.
int takeArrived(System& system, std::string& bytes);

// Reports a failure that takeArrived handed over, with what the session log says of it.
void reportArrivedFailure(System& system, int code);

// Moves what the device has into the queue and raises the data-arrived event of the
// open port; the event core runs it at every handling point while a port is open.
void takeInReceived(System& system);

}  // namespace serial
