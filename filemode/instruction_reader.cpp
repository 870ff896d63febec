#include "filemode/instruction_reader.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "core/error_codes.h"
#include "core/fault_codes.h"
#include "platform/files/files.h"

namespace filemode {

namespace {

inline constexpr char Nul = 0;
inline constexpr char LineFeed = 10;
inline constexpr char CarriageReturn = 13;
inline constexpr char EndOfFileMark = 26;  // Ctrl-Z
// Reads of the buffer per call of the handling point.
inline constexpr int ReadsPerHandlingPoint = 32;

// FNV-1a: a change in a line's head shows as a change of its hash. NULs, which the line
// drops, are left out, so a hole that was skipped and is read again hashes the same.
inline constexpr std::uint64_t HashStart = 14695981039346656037ull;

std::uint64_t hashOf(std::uint64_t hash, std::string_view bytes) {
    for (char c : bytes) {
        if (c != Nul) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}

bool isSpecial(char c) {
    return c == Nul || c == LineFeed || c == CarriageReturn || c == EndOfFileMark;
}

}  // namespace

int InstructionReader::open(const std::string& name) {
    close();
    const int code = core::errorCodeOf(platform::openForReading(name, file_));
    // A look that fails leaves nothing to compare with. The first look after it then counts
    // as a change, and the bytes read so far decide whether the file was rewritten.
    if (code == 0 && !reading_->look(file_, look_).ok()) look_ = {-1, -1, -1};
    return code;
}

void InstructionReader::close() {
    file_.close();
    position_ = 0;
    filled_ = 0;
    lineEnds_ = LineEnds::NotSeen;
    ended_ = false;
    failure_ = 0;
    look_ = {};
    bufferAt_ = 0;
    readUpTo_ = 0;
    readsSinceHandling_ = 0;
    lineCut_ = false;
    lineOpen_ = false;
}

int InstructionReader::takePendingFailure() {
    return failure_ != 0 ? takeFailure() : 0;
}

void InstructionReader::lookAgain() {
    if (isOpen()) fileUnchanged();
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
    lineCut_ = false;
    beginLine();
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
    lineOpen_ = false;
    if (!lineEnded && failure_ != 0) return takeFailure();
    line = std::move(text);
    return 0;
}

// The line begins at the next byte in the buffer; none of it has left the buffer yet.
void InstructionReader::beginLine() {
    lineOpen_ = true;
    lineStart_ = bufferAt_ + static_cast<std::int64_t>(position_);
    headHash_ = HashStart;
}

// Adds the open line's bytes in the buffer to its hash, before the buffer is refilled. So
// the head of a line longer than the buffer is kept as a hash, to compare with the file.
void InstructionReader::keepHeadOfLine() {
    if (!lineOpen_ || filled_ == 0) return;
    const std::int64_t from = std::max(lineStart_, bufferAt_) - bufferAt_;
    headHash_ = hashOf(headHash_, std::string_view(buffer_.data() + from,
                                                   filled_ - static_cast<std::size_t>(from)));
}

// Whether the file still holds the open line's head: its bytes before the buffer's.
bool InstructionReader::headStillOnDisk() {
    if (!lineOpen_ || lineStart_ >= bufferAt_) return true;
    std::array<char, sizeof buffer_> onDisk;
    std::uint64_t hash = HashStart;
    for (std::int64_t at = lineStart_; at < bufferAt_;) {
        const auto size = static_cast<std::size_t>(
            std::min<std::int64_t>(bufferAt_ - at, static_cast<std::int64_t>(onDisk.size())));
        std::size_t got = 0;
        if (!reading_->readAt(file_, at, std::span<char>(onDisk.data(), size), got).ok() ||
            got != size)
            return false;
        hash = hashOf(hash, std::string_view(onDisk.data(), size));
        at += static_cast<std::int64_t>(size);
    }
    return hash == headHash_;
}

// A CR was just taken. In a file of CR line ends it ends the line, with an LF right after
// it. In a file of LF line ends it ends the line only right before an LF; otherwise it
// stays in the line.
bool InstructionReader::endsLineAtCarriageReturn(std::string& text) {
    const bool lineFeedNext = peekByte() == LineFeed;
    if (lineFeedNext) takeByte();
    if (lineEnds_ == LineEnds::LineFeed && !lineFeedNext) {
        keep(text, CarriageReturn);
        return false;
    }
    return true;
}

// An LF was just taken, with no CR right before it. In a file of LF line ends it ends the
// line. In a file of CR line ends it stays in the line, and so does a CR right after it.
bool InstructionReader::endsLineAtLineFeed(std::string& text) {
    if (lineEnds_ == LineEnds::LineFeed) return true;
    keep(text, LineFeed);
    if (peekByte() == CarriageReturn) {
        takeByte();
        keep(text, CarriageReturn);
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
    if (ended_ || failure_ != 0) {
        position_ = 0;
        filled_ = 0;
        return false;
    }
    // Before the look, since time may pass in the handling point (a help window) while the
    // file changes.
    if (handlingPoint_ && ++readsSinceHandling_ >= ReadsPerHandlingPoint) {
        readsSinceHandling_ = 0;
        handlingPoint_();
    }
    // The bytes in the buffer are compared with the file before they are replaced.
    const bool unchanged = fileUnchanged();
    if (unchanged) keepHeadOfLine();
    position_ = 0;
    filled_ = 0;
    if (!unchanged) return false;
    std::size_t got = 0;
    std::int64_t at = 0;
    platform::FileStatus status = reading_->readNext(file_, buffer_, got, at);
    if (!status.ok()) {
        failure_ = core::errorCodeOf(status);
        return false;
    }
    if (got == 0) {
        ended_ = true;
        return false;
    }
    filled_ = got;
    bufferAt_ = at;
    readUpTo_ = at + static_cast<std::int64_t>(got);
    return true;
}

// A file that changed since the last look was cut or rewritten if it is now shorter than
// what was read, or if the bytes in the buffer or the open line's head are not what it
// holds there now. Returns false then, with 62 pending, and while any failure is pending.
bool InstructionReader::fileUnchanged() {
    if (ended_ || failure_ != 0) return failure_ == 0;
    platform::FileLook now;
    // A look that fails says nothing; the reads report their own failures.
    if (!reading_->look(file_, now).ok() || now == look_) return true;
    if (now.size >= readUpTo_ && bufferStillOnDisk() && headStillOnDisk()) {
        look_ = now;
        return true;
    }
    failure_ = core::InputPastEnd;
    position_ = 0;
    filled_ = 0;
    return false;
}

bool InstructionReader::bufferStillOnDisk() {
    if (filled_ == 0) return true;
    std::array<char, sizeof buffer_> onDisk;
    std::size_t got = 0;
    const std::span<char> bytes(onDisk.data(), filled_);
    if (!reading_->readAt(file_, bufferAt_, bytes, got).ok()) return false;
    return got == filled_ && std::memcmp(onDisk.data(), buffer_.data(), filled_) == 0;
}

void InstructionReader::appendOrdinaryRun(std::string& text) {
    const char* begin = buffer_.data() + position_;
    const char* end = buffer_.data() + filled_;
    const char* special = std::find_if(begin, end, isSpecial);
    appendWithin(text, begin, special);
    position_ += static_cast<std::size_t>(special - begin);
}

// Appends what fits within MaxLineLength; the rest of a longer line is passed over.
void InstructionReader::appendWithin(std::string& text, const char* begin, const char* end) {
    const std::size_t room = MaxLineLength - std::min(text.size(), MaxLineLength);
    const std::size_t size = static_cast<std::size_t>(end - begin);
    if (size > room) lineCut_ = true;
    text.append(begin, std::min(size, room));
}

void InstructionReader::keep(std::string& text, char c) {
    appendWithin(text, &c, &c + 1);
}

// Nothing after the end is read, including after a Ctrl-Z.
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
