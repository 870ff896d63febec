// The simulator's command line.
#pragma once

#include <string>
#include <vector>

namespace sim {

// Bytes sent after the answer to one instruction (counted from 1, the empty ones too).
struct QueuedSend {
    std::string bytes;
    int afterInstruction = 1;
    std::string description;  // what the traffic display shows for it
};

struct Options {
    std::string linkName = "COM2";
    std::vector<std::string> replies;  // in turn, the last repeating; none: "OK"
    bool echo = false;
    bool silent = false;
    std::vector<QueuedSend> sends;
    int hangUpAfter = 0;  // 0: never
    bool reconnect = false;
    std::string logPath;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Fills `options`; false with a message when the command line is wrong.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

std::string helpText();

// "korvex-sim VERSION" and a line end.
std::string versionText();

// The bytes of a reply text: \r \n \t \e \\ and \xHH stand for their bytes.
bool unescape(const std::string& text, std::string& bytes);

}  // namespace sim
