// The system's error codes: every failing operation reports one of these numbers, and
// the error handler shows the message that belongs to it.
#pragma once

namespace core {

enum ErrorCode : int {
    IllegalFunctionCall = 5,  // an argument outside its range (a row, column, colour)
    OutOfMemory = 7,          // the work in progress needed more memory than there is
    SerialTimeout = 24,       // CTS or DSR stayed off for its time-out
    FileNotOpen = 52,         // an operation on a channel that is not open
    FileNotFound = 53,
    FileAlreadyOpen = 55,  // a serial port that is the program's own terminal
    DeviceIoError = 57,    // a receive fault, a device that has gone away; restarts
    TextTooLong = 59,      // a settings text longer than its record
    DiskFull = 61,
    InputPastEnd = 62,     // a line read at the end of a file
    IllegalFileName = 64,  // also an open string that cannot be parsed
    TooManyFiles = 67,
    PortNotPresent = 68,
    ReceiveOverflow = 69,
    AccessDenied = 70,    // also a serial port that another program holds
    PathFileAccess = 75,  // access to a file or directory refused
    PathNotFound = 76,    // a directory named in a path does not exist
};

}  // namespace core
