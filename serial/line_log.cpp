#include "serial/line_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "core/system.h"
#include "platform/ports/port_names.h"
#include "platform/ports/port_users.h"
#include "platform/text/shown_text.h"

namespace serial {

namespace {

// The bytes of one reply line as shown, in as many log lines as the limit asks for.
void handShown(std::string_view bytes, const LogLineSink& sink) {
    std::string text;
    do {
        const std::string_view piece = bytes.substr(0, ReplyLineLimit);
        text.clear();
        platform::appendShown(text, piece);
        sink(text);
        bytes.remove_prefix(piece.size());
    } while (!bytes.empty());
}

// "COM2 -> /dev/pts/4", or the path alone when it is no link.
// Paths come from the system and its users, so they are written as replies are: none of
// their bytes can start a line or reach a terminal that shows the log.
std::string portText(const platform::SerialPortFacts& facts) {
    std::string text;
    platform::appendShown(text, facts.path);
    if (facts.leadsTo.empty()) return text;
    text += " -> ";
    platform::appendShown(text, facts.leadsTo);
    return text;
}

// The text of strerror is copied into the returned string, so a later call cannot change it.
std::string reason(int osError) {
    return osError != 0 ? std::strerror(osError) : "no reason given";
}

// A holder that cannot be seen is named by the lock that refused the port.
std::string unseenHolderText(int osError) {
    switch (osError) {
        case EEXIST: return "another program, by its lock file";
        case EBUSY: return "another program, which has it open";
        default: return "another program, by a lock on the device";
    }
}

std::string_view stepText(PortStep step) {
    switch (step) {
        case PortStep::Opening: return "opening";
        case PortStep::Sending: return "sending on";
        case PortStep::Receiving: return "receiving on";
    }
    return "using";
}

// `holder` is looked for only when the port is held.
std::string whatFailed(std::string port, const platform::SerialPortFacts& facts,
                       const platform::SerialSettings& settings, PortStep step,
                       const platform::SerialStatus& status) {
    using platform::SerialFault;
    const std::optional<platform::PortHolder>& holder = facts.holder;
    switch (status.fault) {
        case SerialFault::None: break;
        case SerialFault::PortMissing:
            // The port's verdict says what the device is; the errno alone may mislead
            // ("No such device" for a virtual console that is there).
            if (!facts.refusal.empty()) return port + ": " + platform::shownText(facts.refusal);
            return port + ": " + reason(status.osError);
        case SerialFault::PortHeld:
            return port + " is held by " +
                   (holder ? platform::holderText(*holder) : unseenHolderText(status.osError));
        case SerialFault::OwnTerminal: return port + " is the terminal the console runs in";
        case SerialFault::TooManyFiles: return port + ": " + reason(status.osError);
        case SerialFault::TimedOut:
            if (step == PortStep::Opening) {
                return port + ": DSR stayed off for " + std::to_string(settings.openTimeoutMs) +
                       " ms";
            }
            return port + ": CTS or DSR stayed off, or the line took no byte, for " +
                   std::to_string(std::max(settings.ctsTimeoutMs, settings.dsrTimeoutMs)) + " ms";
        case SerialFault::Abandoned: return port + ": given up, the program being asked to end";
        case SerialFault::LineCondition:
            return port + ": a framing or parity error or a break on the line";
        case SerialFault::Overrun: return port + ": an overrun: bytes were lost before being read";
        case SerialFault::DeviceGone:
            return port + ": the device has gone away (" +
                   (status.osError != 0 ? reason(status.osError) : "hung up") + ")";
    }
    return port;
}

}  // namespace

void sentLines(std::string_view bytes, const LogLineSink& sink) {
    std::string text;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\r');
        text.clear();
        platform::appendShown(text, bytes.substr(0, end));
        sink(text);
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
}

void takeReplyBytes(OpenReplyLine& line, std::string_view bytes, const LogLineSink& sink) {
    for (std::size_t end = bytes.find('\n'); end != std::string_view::npos;
         end = bytes.find('\n')) {
        std::string_view ended = bytes.substr(0, end);
        // Only a line begun in an earlier call is joined in line.bytes; otherwise the view stays
        // on the caller's bytes and nothing is copied.
        if (!line.bytes.empty()) {
            line.bytes.append(ended);
            ended = line.bytes;
        }
        // Tested after the join, so that a CR ending one batch and the LF starting the next still
        // count as one line end. Just one CR is dropped.
        if (!ended.empty() && ended.back() == '\r') ended.remove_suffix(1);
        handShown(ended, sink);
        // Cleared only after the sink has had the text, because `ended` may point into this
        // buffer.
        line.bytes.clear();
        bytes.remove_prefix(end + 1);
    }
    line.bytes.append(bytes);
    // Whole pieces of the limit go now, as long as two bytes stay after them: the line
    // goes on past them whatever comes, even a CR LF.
    if (line.bytes.size() > ReplyLineLimit + 1) {
        // 4098 bytes send 4096 and keep 2; 10000 send 8192 and keep 1808. With 4097 bytes ending
        // in a CR, cutting already would leave the CR alone, and the LF after it would then add an
        // empty line to the log.
        const std::size_t whole = (line.bytes.size() - 2) / ReplyLineLimit * ReplyLineLimit;
        handShown(std::string_view(line.bytes).substr(0, whole), sink);
        line.bytes.erase(0, whole);
    }
}

void finishReplyLine(OpenReplyLine& line, const LogLineSink& sink) {
    // Without this test handShown would write an empty line for a reply that never began.
    if (line.bytes.empty()) return;
    handShown(line.bytes, sink);
    line.bytes.clear();
}

void logSent(System& system, std::string_view bytes) {
    platform::SessionLog* log = system.platform.sessionLog();
    if (log == nullptr) return;
    sentLines(bytes, [log](std::string_view text) { log->writeLine(SentMark, text); });
}

std::string cutText(std::string_view bytes, std::size_t bytesOut) {
    std::string text = "an instruction was cut on the wire, " + std::to_string(bytesOut) +
                       " of its " + std::to_string(bytes.size()) + " bytes sent: ";
    platform::appendShown(text, bytes);
    return text;
}

void logCut(System& system, std::string_view text) {
    if (platform::SessionLog* log = system.platform.sessionLog(); log != nullptr)
        log->writeLine(PortMark, text);
}

void logReceived(System& system, std::string_view bytes) {
    platform::SessionLog* log = system.platform.sessionLog();
    if (log == nullptr) return;
    OpenReplyLine& line = system.replyLine;
    const auto write = [log](std::string_view text) { log->writeLine(ReceivedMark, text); };
    // Quiet long enough before these bytes came: they start a line of their own.
    if (!line.bytes.empty() && log->quietTimerRanOut()) finishReplyLine(line, write);
    // A call without bytes does not start the timer again, so frequent handling points cannot keep
    // an unfinished line from going quiet.
    if (!bytes.empty()) {
        takeReplyBytes(line, bytes, write);
        if (!line.bytes.empty()) log->startQuietTimer(ReplyQuietMs);
    }
    // Also reached without new bytes, when the line was just finished for being quiet.
    if (line.bytes.empty()) log->stopQuietTimer();
}

void logPortOpened(System& system, const platform::SerialSettings& settings) {
    platform::SessionLog* log = system.platform.sessionLog();
    if (log == nullptr) return;
    const platform::SerialPortFacts facts = system.platform.serialPortFacts(settings.portNumber);
    system.channel.loggedPort = portText(facts);
    log->writeLine(PortMark, platform::portName(settings.portNumber) + " opened " +
                                 system.channel.loggedPort + ", " + std::to_string(settings.baud) +
                                 " baud 8N1");
}

void logPortClosed(System& system, int portNumber) {
    platform::SessionLog* log = system.platform.sessionLog();
    if (log == nullptr) return;
    finishReplyLine(system.replyLine,
                    [log](std::string_view text) { log->writeLine(ReceivedMark, text); });
    log->stopQuietTimer();
    log->writeLine(PortMark, platform::portName(portNumber) + " closed");
}

std::string portFailureDetail(System& system, PortStep step, int portNumber,
                              const platform::SerialSettings& settings,
                              const platform::SerialStatus& status) {
    if (system.platform.sessionLog() == nullptr) return {};
    std::string port = system.channel.loggedPort;
    platform::SerialPortFacts facts;
    // An open port is named as it was opened: the link may have gone with the device.
    if (step == PortStep::Opening || port.empty()) {
        facts = system.platform.serialPortFacts(portNumber);
        port = portText(facts);
    }
    return std::string(stepText(step)) + " " + platform::portName(portNumber) + " " +
           whatFailed(std::move(port), facts, settings, step, status);
}

std::string unsentDetail(System& system, std::string_view bytes) {
    if (system.platform.sessionLog() == nullptr) return {};
    std::string detail = "not sent, no port is open: ";
    platform::appendShown(detail, bytes);
    return detail;
}

std::string overflowDetail(System& system) {
    if (system.platform.sessionLog() == nullptr) return {};
    // The size is fixed text, not taken from the queue's limit, so the two must be changed
    // together.
    return "the replies beyond 64 KiB were not shown; this log has them";
}

}  // namespace serial
