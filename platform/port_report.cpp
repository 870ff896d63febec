/*
 * Turns facts already gathered about ports into lines of text and an exit status. describePort
 * builds the lines of one port from its heading down to the verdict, and reportPorts strings the
 * ports together. Both take the verdict from portUsable, so the "usable" lines and the exit status
 * agree. The devices themselves are not looked at here: the text is only as fresh as the PortFacts
 * passed in.
 */
#include "platform/port_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

constexpr std::string_view Indent = "  ";
// The width counts the colon too, so a label may have at most 8 characters: labelled() subtracts
// without a sign, and a longer label would wrap to a huge padding. "held by" (7) gets 9 - 7 - 1 =
// 1 blank.
constexpr std::size_t LabelWidth = 9;  // "device:  " and the like
// 2 + 9 = 11 blanks, so a hint starts in the same column as the text after a label.
const std::string Continuation(Indent.size() + LabelWidth, ' ');

std::string portName(const PortFacts& facts) {
    return "COM" + std::to_string(facts.portNumber) + ":";
}

std::string labelled(std::string_view label, const std::string& text) {
    std::string line(Indent);
    line += label;
    line += ':';
    line.append(LabelWidth - label.size() - 1, ' ');
    return line + text;
}

std::string octalMode(mode_t mode) {
    char text[8];
    // The mask keeps the permission bits with setuid, setgid and sticky, at most four octal
    // digits, so the text fits the buffer.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string heading(const PortFacts& facts) {
    std::string entry = "COM" + std::to_string(facts.portNumber);
    if (facts.localEntry) return portName(facts) + " opens " + entry + " in this directory";
    return portName(facts) + " opens " + facts.path + " (there is no " + entry +
           " in this directory)";
}

std::string linkLine(const PortFacts& facts) {
    std::string text = "leads to " + facts.linkTarget;
    if (facts.device.empty()) return labelled("link", text + ", which does not exist");
    // A link that points to another link names both: its direct target and the device at the end.
    if (facts.device != facts.linkTarget) text += ", which is " + facts.device;
    return labelled("link", text);
}

std::string deviceText(const PortFacts& facts) {
    if (!facts.exists) return "missing";
    if (!facts.characterDevice) {
        return "not a device: the console opens only a serial device or a pseudo-terminal";
    }
    // UartPresence::Unknown falls through to "present"; only a UART known to be missing is
    // reported.
    if (facts.uart == UartPresence::Missing) {
        return "a name only: the kernel found no UART behind " + facts.device;
    }
    return "present";
}

bool groupMayReadAndWrite(const PortFacts& facts) {
    // Both bits are needed: 0640 & 060 is 040, so a group that may only read does not pass.
    return (facts.mode & 060) == 060;
}

// Why access is denied and what to do, for the common case of a missing group.
std::vector<std::string> accessHint(const PortFacts& facts) {
    const std::string& group = facts.group;
    // Tested before any membership, since joining the group gains nothing when the mode shuts the
    // group out.
    if (!groupMayReadAndWrite(facts)) {
        return {"only its owner " + facts.owner + " may open it (mode " + octalMode(facts.mode) +
                    ", group " + group + ");",
                "serial devices usually belong to group dialout with mode 0660"};
    }
    if (facts.inGroupNow) {
        return {"this user is in its group " + group + ", and still may not open it"};
    }
    // A process gets its groups at login, so a later entry in the group database does not reach a
    // session already running.
    if (facts.listedInGroup) {
        return {"this user was added to its group " + group + " after logging in:",
                "log in again for the group to count"};
    }
    std::string usually = group == "dialout" ? "" : " (serial devices usually to dialout)";
    return {"the device belongs to group " + group + usually + ", which this user is not in:",
            "join it with  sudo usermod -aG " + group + " $USER  and log in again"};
}

void addAccess(const PortFacts& facts, std::vector<std::string>& lines) {
    if (facts.accessError == 0) {
        lines.push_back(labelled("access", "this user may read and write it"));
        return;
    }
    lines.push_back(
        labelled("access", std::string("denied (") + std::strerror(facts.accessError) + ")"));
    // The hints are about owner, group and mode, so only a refusal of permission gets them;
    // another error stands with its own text alone.
    if (facts.accessError != EACCES && facts.accessError != EPERM) return;
    for (const std::string& hint : accessHint(facts)) lines.push_back(Continuation + hint);
}

std::string holderText(const PortHolder& holder) {
    std::string who = holder.program.empty() ? "a program" : holder.program;
    // Process id 0 stands for an unknown holder and is left out of the text.
    if (holder.pid != 0) who += " (process " + std::to_string(holder.pid) + ")";
    const char* how = holder.by == PortHolder::Lock::LockFile ? ", by its lock file"
                                                              : ", by a lock on the device";
    return who + how + "; the console cannot open it until that program lets it go";
}

void addHolder(const PortFacts& facts, std::vector<std::string>& lines) {
    lines.push_back(labelled("held by", facts.holder ? holderText(*facts.holder) : "nobody"));
}

}  // namespace

bool portUsable(const PortFacts& facts) {
    return facts.exists && facts.characterDevice && facts.uart != UartPresence::Missing &&
           facts.accessError == 0 && !facts.holder;
}

std::vector<std::string> describePort(const PortFacts& facts) {
    std::vector<std::string> lines{heading(facts)};
    if (!facts.linkTarget.empty()) lines.push_back(linkLine(facts));
    // Left out when the link line has already shown this very name.
    if (!facts.byIdName.empty() && facts.byIdName != facts.linkTarget) {
        lines.push_back(labelled("by-id", facts.byIdName + " (stays with the adapter)"));
    }
    lines.push_back(labelled("device", deviceText(facts)));
    // Access and holder are given only for a character device; the verdict below is given in every
    // case.
    if (facts.exists && facts.characterDevice) {
        addAccess(facts, lines);
        addHolder(facts, lines);
    }
    lines.push_back(labelled("usable", portUsable(facts) ? "yes" : "no"));
    return lines;
}

PortsReport reportPorts(const std::vector<PortFacts>& ports) {
    PortsReport report;
    bool anyUsable = false;
    for (const PortFacts& facts : ports) {
        for (const std::string& line : describePort(facts)) report.text += line + "\n";
        anyUsable = anyUsable || portUsable(facts);
    }
    // An empty list of ports ends here too, with exit status 1.
    if (!anyUsable) {
        report.text += "No port can be used.\n";
        report.exitStatus = 1;
    }
    return report;
}

}  // namespace platform
