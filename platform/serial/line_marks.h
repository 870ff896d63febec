// Line conditions marked in the received byte stream. The serial device is read with
// PARMRK and INPCK set and IGNPAR, IGNBRK and ISTRIP clear. The driver then marks a
// framing or parity error as 0xFF 0x00 and the byte received, marks a break as
// 0xFF 0x00 0x00, and doubles a real 0xFF. The decoder takes the marks out, passes the data
// bytes unchanged, and says whether a line condition was marked. A mark may be split
// across two reads, so the decoder keeps its place between calls.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class LineMarkDecoder {
public:
    // Appends the data bytes of `marked` to `data`; true when a line condition (framing,
    // parity, break) was marked. The byte received with a framing or parity error is
    // garbled and left out.
    bool decode(std::string_view marked, std::string& data);

private:
    enum class State { Data, AfterFf, AfterFf00 };
    State state_ = State::Data;
};

}  // namespace platform
