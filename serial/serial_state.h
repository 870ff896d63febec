// The serial link's records: the channel and its receive queue, the current port, the
// receive display's positions and the session log's open reply line. Data only. The
// operations are in serial/channel.h, serial/port_setup.h, serial/receive_display.h and
// serial/line_log.h.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "screen/screen_state.h"

namespace serial {

// Room for more than a minute of replies at 9600 baud.
inline constexpr std::size_t ReceiveQueueCapacity = 65536;
// The queue's buffer, reserved once: a full queue plus one receive from the device (at
// most 16 KiB).
inline constexpr std::size_t ReceiveQueueReserve = ReceiveQueueCapacity + 16384;

struct Channel {
    std::unique_ptr<platform::SerialDevice> device;
    platform::SerialSettings settings;
    int portNumber = 0;         // the open port, 0 when closed
    std::string received;       // bytes from the device that the display has not taken yet
    int failure = 0;            // 57 a receive fault, else 69 an overflow; 0 when none
    std::string failureDetail;  // the failure's detail for the session log
    std::string loggedPort;     // the session log's name of the open port ("COM2 -> /dev/pts/4")
};

struct PortState {
    std::string openString;     // the current open string
    std::string newOpenString;  // built from the dialog's answers
    int comNumber = 0;          // 1 or 2 once a set-up was confirmed
    bool portOpened = false;
    // An instruction cut on the wire at the program's end, for its last words; empty when
    // none was.
    std::string cutNotice;
};

struct ReceiveState {
    std::array<screen::CursorPosition, 3> receiveCursor{};  // terminal, file, menu page
    std::string receivedText;
};

// The reply line the session log has not written yet: the bytes received since the last
// line end, while a log is kept.
struct OpenReplyLine {
    std::string bytes;
};

}  // namespace serial
