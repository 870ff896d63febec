// Reads an instruction file line by line, streaming through a buffer of its own.
//
// Line ends. The file's first line end says how its lines end. If it is a CR, as in a DOS
// file, a line ends at CR, an LF right after the CR belongs to the line end, and a lone LF
// stays in the line. If it is an LF with no CR before it, as in a Linux file, a line ends
// at LF, a CR right before the LF belongs to the line end, and a lone CR stays in the line.
// In every file NUL is dropped, Ctrl-Z ends the file, and the last line needs no line end.
//
// Long lines. A line keeps at most MaxLineLength characters. The rest of a longer line is
// read up to its line end and passed over, so a line of any length takes no more memory
// than that. lineCut() then says so, and file mode refuses to send the line.
//
// A file that changes under the reader. The reader looks at the file (its size and change
// times) before each read, and when asked to (lookAgain, before a line is sent). A file
// that has changed was cut or rewritten in place if it is now shorter than what was read,
// or if the bytes in the buffer, or the head of the line being read, are no longer what it
// holds there. The lines ahead would then mix two versions, so the reader reads no further
// and reports 62 at the next line, as at the end of the file. Lines added at the end are
// read as usual. A file replaced by a rename, or deleted, is read on as it was opened.
//
// Not seen: a change of the same length wholly before the bytes in the buffer (in lines
// already read, including the head of the line just read if it was longer than the
// buffer), a change that puts the same bytes back, and one made between a look and the
// read after it.
//
// Long reads. When a handling point is given, the reader calls it every few reads, so that
// a long skip or a long line still lets keys and signals in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/files/file_handle.h"
#include "platform/files/file_reading.h"

namespace filemode {

// The most characters a line keeps.
inline constexpr std::size_t MaxLineLength = std::size_t{1} << 20;

class InstructionReader {
public:
    explicit InstructionReader(platform::FileReading& reading = platform::diskReading())
        : reading_(&reading) {}

    void useReading(platform::FileReading& reading) { reading_ = &reading; }

    // Called before every 32nd read of the buffer (256 KiB). It may throw (a restart, a
    // termination request); the line being read is then lost.
    void setHandlingPoint(std::function<void()> handlingPoint) {
        handlingPoint_ = std::move(handlingPoint);
    }

    // Opens the named file for reading, the name as the operator types it. Returns 0 or the
    // system's error code (53, 76, 75, 64, ...).
    int open(const std::string& name);
    void close();
    bool isOpen() const { return file_.isOpen(); }

    // True when no line is left. False for a reader that is not open, so callers test
    // isOpen first. False too while a failure is pending: readLine reports it.
    bool atEnd();

    // Reads the next line, without its line end. Returns 0; 52 when not open; 62 when no
    // line is left; or the code of a failed read, and `line` is then unchanged. After a
    // failed read nothing more is read: the file is at its end.
    int readLine(std::string& line);

    // Looks at the file now. If it was cut or rewritten, 62 is pending.
    void lookAgain();

    // Whether the line last read was longer than MaxLineLength. It then holds the first
    // MaxLineLength characters.
    bool lineCut() const { return lineCut_; }

    // Takes the code the next readLine would report for a failed read or a file cut or
    // rewritten, so that the end test reports it instead. Returns 0 when none is pending.
    // Once taken, the file is at its end.
    int takePendingFailure();

private:
    int peekByte();        // the next byte that is not NUL, -1 at the end or on a failure
    void takeByte();       // passes the byte peekByte gave
    bool refill();         // false at the end of the file or on a failure
    bool fileUnchanged();  // false, with 62 noted, once the file was cut or rewritten
    bool bufferStillOnDisk();
    bool headStillOnDisk();
    void beginLine();
    void keepHeadOfLine();
    void appendWithin(std::string& text, const char* begin, const char* end);
    void keep(std::string& text, char c);
    void appendOrdinaryRun(std::string& text);
    void endFile();
    int takeFailure();

    // How the file's lines end, known from its first line end.
    enum class LineEnds { NotSeen, CarriageReturn, LineFeed };

    bool endsLineAtCarriageReturn(std::string& text);
    bool endsLineAtLineFeed(std::string& text);

    platform::FileReading* reading_;
    std::function<void()> handlingPoint_;
    platform::FileHandle file_;
    platform::FileLook look_;    // the file as it was at the last look
    std::int64_t bufferAt_ = 0;  // the offset of buffer_[0] in the file
    std::int64_t readUpTo_ = 0;  // the offset just past the last read
    int readsSinceHandling_ = 0;
    bool lineCut_ = false;
    // The line being read: where it began, and a hash of its bytes that have left the
    // buffer.
    bool lineOpen_ = false;
    std::int64_t lineStart_ = 0;
    std::uint64_t headHash_ = 0;
    std::array<char, 8192> buffer_{};
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    LineEnds lineEnds_ = LineEnds::NotSeen;
    bool ended_ = false;  // end of the file or Ctrl-Z seen
    int failure_ = 0;     // the code of a failed read, until readLine returns it
};

}  // namespace filemode
