#include "filemode/instruction_reader.h"

#include <algorithm>

#include "core/error_codes.h"
#include "core/fault_codes.h"
#include "platform/files/files.h"

namespace filemode {

namespace {

inline constexpr char Nul = 0;
inline constexpr char LineFeed = 10;
inline constexpr char CarriageReturn = 13;
inline constexpr char EndOfFileMark = 26;  // Ctrl-Z

bool isSpecial(char c) {
    return c == Nul || c == LineFeed || c == CarriageReturn || c == EndOfFileMark;
}

}  // namespace

int InstructionReader::open(const std::string& name) {
    close();
    return core::errorCodeOf(platform::openForReading(name, file_));
}

void InstructionReader::close() {
    file_.close();
    position_ = 0;
    filled_ = 0;
    lineEnds_ = LineEnds::NotSeen;
    ended_ = false;
    failure_ = 0;
}

bool InstructionReader::atEnd() {
    if (!isOpen()) return false;
    int next = peekByte();
    if (next == EndOfFileMark) {
        endFile();
        return true;
    }
    // A pending failure is not the end: readLine reports it.
    return next < 0 && failure_ == 0;
}

int InstructionReader::readLine(std::string& line) {
    if (!isOpen()) return core::FileNotOpen;
    if (atEnd()) return core::InputPastEnd;
    if (failure_ != 0) return takeFailure();
    std::string text;
    bool lineEnded = false;
    while (!lineEnded) {
        if (position_ == filled_ && !refill()) break;  // the last line needs no line end
        appendOrdinaryRun(text);
        if (position_ == filled_) continue;
        char c = buffer_[position_++];
        if (c == CarriageReturn) {
            if (lineEnds_ == LineEnds::NotSeen) lineEnds_ = LineEnds::CarriageReturn;
            lineEnded = endsLineAtCarriageReturn(text);
        } else if (c == LineFeed) {
            if (lineEnds_ == LineEnds::NotSeen) lineEnds_ = LineEnds::LineFeed;
            lineEnded = endsLineAtLineFeed(text);
        } else if (c == EndOfFileMark) {
            endFile();
            lineEnded = true;
        }
        // A NUL is dropped.
    }
    if (!lineEnded && failure_ != 0) return takeFailure();
    line = std::move(text);
    return 0;
}

// A CR just taken: in a file of CR line ends it ends the line, an LF right after it
// included; in a file of LF line ends it does so only right before an LF, and otherwise
// stays in the line.
bool InstructionReader::endsLineAtCarriageReturn(std::string& text) {
    const bool lineFeedNext = peekByte() == LineFeed;
    if (lineFeedNext) takeByte();
    if (lineEnds_ == LineEnds::LineFeed && !lineFeedNext) {
        text += CarriageReturn;
        return false;
    }
    return true;
}

// An LF just taken with no CR right before it: in a file of LF line ends it ends the
// line; in a file of CR line ends it stays in the line, and so does a CR right after it.
bool InstructionReader::endsLineAtLineFeed(std::string& text) {
    if (lineEnds_ == LineEnds::LineFeed) return true;
    text += LineFeed;
    if (peekByte() == CarriageReturn) {
        takeByte();
        text += CarriageReturn;
    }
    return false;
}

int InstructionReader::peekByte() {
    for (;;) {
        for (; position_ < filled_; ++position_) {
            if (buffer_[position_] != Nul) return static_cast<unsigned char>(buffer_[position_]);
        }
        if (!refill()) return -1;
    }
}

void InstructionReader::takeByte() {
    if (position_ < filled_) ++position_;
}

bool InstructionReader::refill() {
    position_ = 0;
    filled_ = 0;
    if (ended_ || failure_ != 0) return false;
    std::size_t got = 0;
    platform::FileStatus status = platform::readNext(file_, buffer_, got);
    if (!status.ok()) {
        failure_ = core::errorCodeOf(status);
        return false;
    }
    if (got == 0) {
        ended_ = true;
        return false;
    }
    filled_ = got;
    return true;
}

void InstructionReader::appendOrdinaryRun(std::string& text) {
    const char* begin = buffer_.data() + position_;
    const char* end = buffer_.data() + filled_;
    const char* special = std::find_if(begin, end, isSpecial);
    text.append(begin, special);
    position_ += static_cast<std::size_t>(special - begin);
}

// Nothing after the end is read, a Ctrl-Z included.
void InstructionReader::endFile() {
    ended_ = true;
    position_ = 0;
    filled_ = 0;
}

int InstructionReader::takeFailure() {
    int code = failure_;
    failure_ = 0;
    endFile();
    return code;
}

}  // namespace filemode
