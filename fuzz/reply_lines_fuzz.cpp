// The session log's reply lines from arbitrary received bytes.
//
// The input is the bytes the controller sent, taken in one batch and again in batches of
// 1-8 bytes (lengths from the input's bytes), then finished as a line gone quiet is. Both
// must give the lines of a plain model: the bytes up to each LF, less one CR before it,
// then what is left at the end, each in pieces of at most the limit, and every byte shown
// as the screen shows it (32-126 as itself, others as [HEX]). Nothing else ever waits
// than what follows the last LF, and never more than the limit and a byte of it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "serial/line_log.h"

namespace {

using fuzz::require;
using Lines = std::vector<std::string>;

constexpr std::size_t Limit = serial::ReplyLineLimit;

std::string shownModel(std::string_view bytes) {
    std::string text;
    for (char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code >= 32 && code <= 126) {
            text += byte;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "[%X]", code);
            text += hex;
        }
    }
    return text;
}

void addPieces(std::string_view raw, Lines& lines) {
    do {
        lines.push_back(shownModel(raw.substr(0, Limit)));
        raw.remove_prefix(std::min(raw.size(), Limit));
    } while (!raw.empty());
}

Lines modelLines(std::string_view received) {
    Lines lines;
    for (std::size_t end = received.find('\n'); end != std::string_view::npos;
         end = received.find('\n')) {
        std::string_view raw = received.substr(0, end);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        addPieces(raw, lines);
        received.remove_prefix(end + 1);
    }
    if (!received.empty()) addPieces(received, lines);
    return lines;
}

struct Taken {
    Lines lines;
    bool heldOnlyTheTail = true;
};

Taken takeInBatches(std::string_view received, std::string_view lengths) {
    serial::OpenReplyLine line;
    Taken taken;
    auto sink = [&taken](std::string_view text) { taken.lines.emplace_back(text); };
    std::size_t next = 0;
    std::size_t tailStart = 0;  // after the last LF taken
    std::size_t at = 0;
    while (at < received.size()) {
        const std::size_t length =
            lengths.empty() ? received.size() : 1 + (lengths[next++ % lengths.size()] & 7);
        const std::string_view batch = received.substr(at, length);
        serial::takeReplyBytes(line, batch, sink);
        if (const std::size_t end = batch.rfind('\n'); end != std::string_view::npos)
            tailStart = at + end + 1;
        at += batch.size();
        taken.heldOnlyTheTail &= line.bytes.size() <= std::min(Limit + 1, at - tailStart);
    }
    taken.heldOnlyTheTail &= received.substr(tailStart).ends_with(line.bytes);
    serial::finishReplyLine(line, sink);
    taken.heldOnlyTheTail &= line.bytes.empty();
    return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    const Lines model = modelLines(received);
    const Taken whole = takeInBatches(received, {});
    const Taken split = takeInBatches(received, received);
    require(whole.lines == model, "the lines of one batch are the model's");
    require(split.lines == model, "where the batches split the bytes changes nothing");
    require(whole.heldOnlyTheTail && split.heldOnlyTheTail,
            "only what follows the last LF waits, and no more than the limit and a byte");
    return 0;
}
