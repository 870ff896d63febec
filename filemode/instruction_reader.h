// Reads an instruction file line by line, streaming through a buffer of its own. The
// file's first line end tells how its lines end. When it is a CR, as in a DOS file, a line
// ends at CR (an LF right after it belongs to the line end) and a lone LF stays in the
// line. When it is an LF with no CR before it, as in a Linux file, a line ends at LF (a CR
// right before it belongs to the line end) and a lone CR stays in the line. Everywhere
// NUL is dropped, Ctrl-Z ends the file, the last line needs no line end.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/files/file_handle.h"

namespace filemode {

class InstructionReader {
public:
    // Opens the named file for reading (the name as a DOS operator types it). Returns 0
    // or the system's error code (53, 76, 75, 64, ...).
    int open(const std::string& name);
    void close();
    bool isOpen() const { return file_.isOpen(); }

    // True when no line is left. Returns false for a reader that is not open; callers
    // test isOpen first.
    bool atEnd();

    // The next line without its line end. Returns 0, 52 when not open, 62 when no line
    // is left, or the code of a failed read (line is then unchanged). After a failed
    // read nothing more is read: the file is at its end.
    int readLine(std::string& line);

private:
    int peekByte();   // the next byte that is not NUL, -1 at the end or on a failure
    void takeByte();  // passes the byte peekByte gave
    bool refill();    // false at the end of the file or on a failure
    void appendOrdinaryRun(std::string& text);
    void endFile();
    int takeFailure();

    // How the file's lines end, known from its first line end on.
    enum class LineEnds { NotSeen, CarriageReturn, LineFeed };

    bool endsLineAtCarriageReturn(std::string& text);
    bool endsLineAtLineFeed(std::string& text);

    platform::FileHandle file_;
    std::array<char, 8192> buffer_{};
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    LineEnds lineEnds_ = LineEnds::NotSeen;
    bool ended_ = false;  // end of the file or Ctrl-Z seen
    int failure_ = 0;     // the code of a failed read, until readLine returns it
};

}  // namespace filemode
