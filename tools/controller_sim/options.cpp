/*
 * Turns the command line into an Options and holds the help and version texts. parseOptions()
 * walks the arguments, sets the plain flags itself and passes an option with a value to
 * applyOption(), which checks it with the small parsers and stores it. The parsers only return
 * false; applyOption() adds the message. Parsing stops at the first error, with the options before
 * it already stored.
 */
#include "tools/controller_sim/options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#ifndef KORVEX_VERSION
#error "KORVEX_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace sim {

namespace {

// 16 MiB. The burst is built in memory as a whole, so this also bounds what one --burst allocates.
inline constexpr long LargestBurst = 16L * 1024 * 1024;

// Takes plain digits only, no sign or space, and refuses 0. At most nine digits are read, so the
// sum stays below 1000000000 and fits even a 32-bit long; leading zeros count towards the nine.
// `value` is written only on success.
bool parseCount(std::string_view text, long largest, long& value) {
    if (text.empty() || text.size() > 9) return false;
    long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > largest) return false;
    value = number;
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends to `bytes`, which after a failure may hold the pairs before the bad one: "1b0g" leaves
// 1B there. An empty text is refused.
bool parseHex(std::string_view text, std::string& bytes) {
    if (text.empty() || text.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = hexValue(text[i]);
        int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

// "VALUE" or "VALUE@K": the instruction after whose answer the bytes go.
bool splitTrigger(std::string_view text, std::string_view& value, int& afterInstruction) {
    // "5000@2" gives "5000" and 2; without an @ substr() takes the whole text and the instruction
    // is 1. "5000@" fails, as the count after the @ is empty.
    std::size_t at = text.find('@');
    value = text.substr(0, at);
    afterInstruction = 1;
    if (at == std::string_view::npos) return true;
    long k = 0;
    if (!parseCount(text.substr(at + 1), 1000000000L, k)) return false;
    // parseCount() lets through nine digits at most, so the value fits an int.
    afterInstruction = static_cast<int>(k);
    return true;
}

// Lines of text, each ended by CR LF, cut to `count` bytes.
std::string burstBytes(long count) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(count));
    for (long line = 1; static_cast<long>(bytes.size()) < count; ++line) {
        std::string number = std::to_string(line);
        bytes += "DATA " + std::string(6 - std::min<std::size_t>(6, number.size()), '0') + number +
                 " ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789\r\n";
    }
    // The loop stops at or past `count`, so the last line may be cut: for 5000 bytes, 65 lines
    // make 5070, and of the last one only "DATA 000" stays.
    bytes.resize(static_cast<std::size_t>(count));
    return bytes;
}

// Accepts any case, a trailing colon and the bare number: "com2:", "2" and "2:" all become COM2.
// `linkName` keeps its old value on failure.
bool parseLinkName(std::string_view text, std::string& linkName) {
    std::string name;
    for (char c : text)
        name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (!name.empty() && name.back() == ':') name.pop_back();
    if (name == "1" || name == "2") name = "COM" + name;
    if (name != "COM1" && name != "COM2") return false;
    linkName = name;
    return true;
}

// One option and its value; false with a message.
bool applyOption(std::string_view name, std::string_view value, Options& options,
                 std::string& error) {
    // Returns false every time, so that a branch can set the message and fail in one return
    // statement.
    auto wrong = [&](const char* what) {
        error = std::string(name) + ": " + what;
        return false;
    };
    if (name == "--port") {
        return parseLinkName(value, options.linkName) || wrong("COM1 or COM2 expected");
    }
    if (name == "--reply") {
        std::string bytes;
        // An empty text passes and gives a reply that is just the CR LF added later.
        if (!unescape(std::string(value), bytes)) return wrong("a bad escape");
        options.replies.push_back(bytes);
        return true;
    }
    if (name == "--burst" || name == "--raw") {
        std::string_view text;
        QueuedSend send;
        if (!splitTrigger(value, text, send.afterInstruction)) return wrong("a bad @K");
        if (name == "--burst") {
            long count = 0;
            if (!parseCount(text, LargestBurst, count)) return wrong("a byte count expected");
            send.bytes = burstBytes(count);
            // The description stands in for the bytes in the traffic display, which would
            // otherwise show the whole burst. For --raw it stays empty, and the bytes themselves
            // are shown.
            send.description = "(a burst of " + std::to_string(count) + " bytes)";
        } else if (!parseHex(text, send.bytes)) {
            return wrong("hexadecimal byte pairs expected");
        }
        // Sends for the same instruction go out in the order of the command line.
        options.sends.push_back(std::move(send));
        return true;
    }
    if (name == "--hangup-after") {
        long k = 0;
        if (!parseCount(value, 1000000000L, k)) return wrong("an instruction count expected");
        options.hangUpAfter = static_cast<int>(k);
        return true;
    }
    if (name == "--log") {
        if (value.empty()) return wrong("a file name expected");
        options.logPath = value;
        return true;
    }
    return wrong("unknown option (see --help)");
}

// Must agree with applyOption(): a name listed here without a branch there is reported as unknown,
// and a branch there is not reached without its name here.
bool takesValue(std::string_view name) {
    return name == "--port" || name == "--reply" || name == "--burst" || name == "--raw" ||
           name == "--hangup-after" || name == "--log";
}

}  // namespace

// Appends to `bytes`; after a failure it holds what was decoded up to the bad escape.
bool unescape(const std::string& text, std::string& bytes) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes.push_back(text[i]);
            continue;
        }
        // Steps on to the letter after the backslash; a backslash at the very end has none and is
        // refused.
        if (++i == text.size()) return false;
        switch (text[i]) {
            case 'r': bytes.push_back('\r'); break;
            case 'n': bytes.push_back('\n'); break;
            case 't': bytes.push_back('\t'); break;
            case 'e': bytes.push_back('\x1B'); break;
            case '\\': bytes.push_back('\\'); break;
            case 'x':
                // i is at the x and both digits must follow: "\x1B" has its last digit at index 3
                // of 4, while "\x1" ends too early.
                if (i + 2 >= text.size()) return false;
                if (!parseHex(std::string_view(text).substr(i + 1, 2), bytes)) return false;
                // Skips the two digits; the loop's own step then passes the last of them.
                i += 2;
                break;
            default: return false;
        }
    }
    return true;
}

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    for (int index = 1; index < argc; ++index) {
        std::string_view argument = argv[index];
        // Cut at the first = only, so "--reply=a=b" has the name --reply and the value "a=b".
        // Without an = the name is the whole argument.
        std::string_view name = argument.substr(0, argument.find('='));
        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--version") {
            options.version = true;
        } else if (name == "--echo") {
            options.echo = true;
        } else if (name == "--silent") {
            options.silent = true;
        } else if (name == "--reconnect") {
            options.reconnect = true;
        } else if (name == "--quiet") {
            options.quiet = true;
        } else if (takesValue(name)) {
            std::string_view value;
            // A name shorter than the argument means there was an =, even with nothing after it:
            // "--log=" has an empty value and does not take the next argument.
            if (name.size() < argument.size()) {
                value = argument.substr(name.size() + 1);
            } else if (index + 1 < argc) {
                // The next argument is taken whatever it looks like, so "--reply --echo" answers
                // with the text --echo.
                value = argv[++index];
            } else {
                error = std::string(name) + ": a value expected";
                return false;
            }
            if (!applyOption(name, value, options, error)) return false;
        } else {
            error = std::string(argument) + ": unknown option (see --help)";
            return false;
        }
    }
    return true;
}

std::string helpText() {
    // A raw string, so the backslashes in the text are printed as they stand.
    return R"(korvex-sim: a controller at the other end of a serial line, for trying and testing
the console without a controller. It creates a pseudo-terminal, links it as COM2 (or COM1)
in the current directory, shows what it receives and answers every instruction (the
bytes up to a CR) with a short reply ended by CR LF.

Usage: korvex-sim [options]

  --port COM1|COM2    the link to create here (default COM2); a stale link of that name
                      is replaced, and the link is removed at the end
  --reply TEXT        answer with TEXT; given more than once, the replies are used in
                      turn and the last one repeats (default: OK). \r \n \t \e \\ and
                      \xHH stand for their bytes
  --echo              answer each instruction with the instruction itself
  --silent            answer nothing
  --burst N[@K]       after the answer to instruction K (default 1), send N bytes of
                      numbered text lines ended by CR LF
  --raw HEX[@K]       after the answer to instruction K (default 1), send the bytes given
                      as hexadecimal pairs, e.g. 1b09ff00
  --hangup-after K    hang up the line once the answer to instruction K has been read
  --reconnect         after a hang-up, offer a fresh line under the same link instead of
                      ending
  --log FILE          append every byte received to FILE
  --quiet             show nothing (for running beside the console in one terminal)
  --help              this text
  --version           the version

Instructions are counted from 1, empty ones (a lone CR) included: the console's wake-up
is instructions 1 and 2, its date and time commands 3 and 4.

Signals: SIGUSR1 hangs up the line at once (then ends, or reconnects with --reconnect);
SIGINT, SIGTERM and SIGHUP end the simulator.
)";
}

std::string versionText() {
    return "korvex-sim " KORVEX_VERSION "\n";
}

}  // namespace sim
