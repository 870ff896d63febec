// The line-fault marks decoder fed arbitrary reads.
//
// The input is used twice. First as a marked stream, decoded in one read and again in
// reads of 1-8 bytes: the data and the conditions must not depend on where the reads
// split it, and a stream without 0xFF is its own data. Then as the line's events, marked
// the way the terminal driver marks them and decoded in reads of 1-8 bytes: 0xFE is a
// break, 0xFD b a framing or parity error on b, 0xFC b the data byte b, any other byte
// itself. The decoder must give back exactly the data bytes, and a condition exactly when
// a fault was marked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/serial/line_marks.h"

namespace {

using fuzz::require;
using platform::LineMarkDecoder;

constexpr char Ff = '\xFF';
constexpr std::uint8_t Break = 0xFE;
constexpr std::uint8_t LineError = 0xFD;
constexpr std::uint8_t Literal = 0xFC;

struct Decoded {
    std::string data;
    bool condition = false;
};

// Decodes the stream in reads whose lengths (1-8 bytes) come from the input's bytes.
Decoded decodeInReads(std::string_view marked, std::string_view lengths) {
    LineMarkDecoder decoder;
    Decoded decoded;
    std::size_t next = 0;
    for (std::size_t at = 0; at < marked.size();) {
        const std::size_t length = lengths.empty() ? 1 : 1 + (lengths[next++ % lengths.size()] & 7);
        decoded.condition |= decoder.decode(marked.substr(at, length), decoded.data);
        at += length;
    }
    return decoded;
}

void checkMarkedStream(std::string_view input) {
    LineMarkDecoder decoder;
    Decoded whole;
    whole.condition = decoder.decode(input, whole.data);
    const Decoded split = decodeInReads(input, input);
    require(split.data == whole.data && split.condition == whole.condition,
            "where the reads split the stream changes nothing");
    require(whole.data.size() <= input.size(), "the marks only take bytes out");
    if (input.find(Ff) == std::string_view::npos) {
        require(whole.data == input && !whole.condition, "a stream without 0xFF is its data");
    }
}

// The line's events, marked as the driver marks them, and the data they carry.
struct Line {
    std::string marked;
    std::string data;
    bool faulted = false;
};

void addData(Line& line, char byte) {
    line.marked += byte;
    if (byte == Ff) line.marked += Ff;  // a real 0xFF comes doubled
    line.data += byte;
}

Line lineOf(std::string_view events) {
    Line line;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto event = static_cast<std::uint8_t>(events[i]);
        const bool hasByte = i + 1 < events.size();
        if (event == Break) {
            line.marked += std::string{Ff, '\0', '\0'};
            line.faulted = true;
        } else if (event == LineError && hasByte) {
            line.marked += std::string{Ff, '\0', events[++i]};  // the garbled byte is lost
            line.faulted = true;
        } else if (event == Literal && hasByte) {
            addData(line, events[++i]);
        } else {
            addData(line, events[i]);
        }
    }
    return line;
}

void checkMarkedEvents(std::string_view input) {
    const Line line = lineOf(input);
    const Decoded decoded = decodeInReads(line.marked, input);
    require(decoded.data == line.data, "the data bytes come back exactly");
    require(decoded.condition == line.faulted, "a condition exactly when a fault was marked");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkMarkedStream(input);
    checkMarkedEvents(input);
    return 0;
}
