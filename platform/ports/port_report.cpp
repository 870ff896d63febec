/*
 * Turns the facts gathered about the ports and the list of serial devices into lines of text and
 * an exit status, without looking at a device itself. Each port's lines run from its heading to
 * its verdict, with access and users in between when the device could work as a serial line. The
 * facts hold no verdict: judgePort makes it from them wherever usability counts, for the verdict
 * line, the exit status and the choice of an option. The by-id line and the access hints read
 * fields that gatherPortFacts adds, so facts from lookAtPort alone are not enough.
 */
#include "platform/ports/port_report.h"

#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/ports/port_names.h"
#include "platform/ports/port_verdict.h"
#include "platform/text/shown_text.h"

namespace platform {

namespace {

constexpr std::string_view Indent = "  ";
constexpr std::size_t LabelWidth = 9;  // "device:  " and the like
// Eleven blanks, two for the indent and nine for the label, so that a further line starts right
// under the text of the labelled line above it.
const std::string Continuation(Indent.size() + LabelWidth, ' ');

// The label may have at most 8 characters: "device" gets a colon and 2 blanks, "verdict" a colon
// and 1. With 9 or more the unsigned count of blanks would wrap round to a huge number.
std::string labelled(std::string_view label, const std::string& text) {
    std::string line(Indent);
    line += label;
    line += ':';
    line.append(LabelWidth - label.size() - 1, ' ');
    return line + text;
}

std::string octalMode(mode_t mode) {
    // The mask drops the file type and leaves at most four octal digits, so the text and its end
    // fit: 020660 becomes "0660".
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string heading(const PortFacts& facts) {
    const std::string opens = portName(facts.portNumber) + " opens ";
    const std::string entry = "COM" + std::to_string(facts.portNumber);
    switch (facts.origin) {
        case PortOrigin::Option:
            return opens + shownText(facts.path) + " (given by " + portOption(facts.portNumber) +
                   ")";
        // The path of a local entry is the entry's own name, so this gives "COM1: opens COM1 in
        // this directory".
        case PortOrigin::LocalEntry: return opens + entry + " in this directory";
        case PortOrigin::BuiltIn: break;
    }
    return opens + shownText(facts.path) + " (there is no " + entry + " in this directory)";
}

std::string linkLine(const PortFacts& facts) {
    std::string text = "leads to " + shownText(facts.linkTarget);
    // Tested before the empty device, so that a loop is not worded as a target that does not
    // exist.
    if (facts.kind == PortKind::LinkLoop)
        return labelled("link", text + ", which leads round in a loop");
    if (facts.device.empty()) return labelled("link", text + ", which does not exist");
    // A link straight to its device needs no second name. One that goes through a by-id name also
    // shows the node it ends at, such as /dev/ttyUSB0.
    if (facts.device != facts.linkTarget) text += ", which is " + shownText(facts.device);
    return labelled("link", text);
}

std::string deviceText(const PortFacts& facts) {
    switch (facts.kind) {
        case PortKind::Missing:
            if (facts.lookError == ENOENT || facts.lookError == ENOTDIR) return "missing";
            if (facts.lookError == ENXIO) return "missing: it stands for a controlling terminal";
            return std::string("missing (") + std::strerror(facts.lookError) + ")";
        case PortKind::LinkLoop: return "missing: the links lead round in a loop";
        case PortKind::Unreachable:
            return std::string("cannot be reached (") + std::strerror(facts.lookError) + ")";
        case PortKind::Directory: return "not a device: a directory";
        case PortKind::PlainFile: return "not a device: a plain file";
        case PortKind::Fifo: return "not a device: a FIFO";
        case PortKind::Socket: return "not a device: a socket";
        case PortKind::BlockDevice: return "a block device, not a terminal";
        case PortKind::NotATerminal:
            return "a device that is no terminal (" + std::to_string(major(facts.deviceNumber)) +
                   ":" + std::to_string(minor(facts.deviceNumber)) + ")";
        case PortKind::NotALine: return "a terminal but no serial line: " + facts.terminalRole;
        // Every other kind has returned its text by now, so the checks below concern serial lines
        // and pseudo-terminals alone.
        case PortKind::Terminal: break;
    }
    if (facts.ownTerminal) return "the terminal this program runs in";
    if (facts.uart == UartPresence::Missing) {
        return "a name only: the kernel found no UART behind " + shownText(facts.device);
    }
    return "present";
}

bool groupMayReadAndWrite(const PortFacts& facts) {
    // Both bits must be set: 0660 leaves 060 and passes, while 0640 leaves 040 and does not.
    return (facts.mode & 060) == 060;
}

// Why access is denied and what to do, for the common case of a missing group.
std::vector<std::string> accessHint(const PortFacts& facts) {
    const std::string group = shownText(facts.group);
    // The mode comes first because joining the group helps nobody when the group itself may not
    // read and write.
    if (!groupMayReadAndWrite(facts)) {
        return {"only its owner " + shownText(facts.owner) + " may open it (mode " +
                    octalMode(facts.mode) + ", group " + group + ");",
                "serial devices usually belong to group dialout with mode 0660"};
    }
    // The group bits allow access and the process has the group, so membership is not the cause
    // and no remedy is offered.
    if (facts.inGroupNow) {
        return {"this user is in its group " + group + ", and still may not open it"};
    }
    // A process gets its groups at login, so an entry made in the group database later does not
    // reach a session already running.
    if (facts.listedInGroup) {
        return {"this user was added to its group " + group + " after logging in:",
                "log in again for the group to count"};
    }
    std::string usually = facts.group == "dialout" ? "" : " (serial devices usually to dialout)";
    // The -a matters in this command: without it usermod would replace the user's other
    // supplementary groups instead of adding one.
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
    // Advice about groups and modes fits a refused permission; for another errno the denied line
    // stands alone.
    if (facts.accessError != EACCES && facts.accessError != EPERM) return;
    for (const std::string& hint : accessHint(facts)) lines.push_back(Continuation + hint);
}

// One labelled line for the first text, one indented line for each further one.
void addList(std::string_view label, const std::vector<std::string>& texts,
             std::vector<std::string>& lines) {
    // An empty list adds no line at all, not even the label. That is how "far end" stays out of
    // the report for a port without one.
    for (std::size_t at = 0; at < texts.size(); ++at) {
        lines.push_back(at == 0 ? labelled(label, texts[at]) : Continuation + texts[at]);
    }
}

// No holder found: "nobody" only when every process could be looked at.
std::string nobodyText(const PortUsers& users) {
    // Comes before the hidden processes: when descriptors ran out, even this user's own programs
    // may have gone unseen.
    if (users.lookError != 0) {
        return std::string("not known: the look ran out of descriptors (") +
               std::strerror(users.lookError) + ")";
    }
    if (users.othersHidden) return "none seen; programs of other users are hidden from this user";
    return "nobody";
}

void addUsers(const PortFacts& facts, std::vector<std::string>& lines) {
    std::vector<std::string> holders;
    for (const PortHolder& holder : facts.users.holders) holders.push_back(holderText(holder));
    // Puts a text in the empty list, so that "held by" always has a line.
    if (holders.empty()) holders.push_back(nobodyText(facts.users));
    addList("held by", holders, lines);
    std::vector<std::string> farEnds;
    for (const PortHolder& process : facts.users.farEnds) {
        farEnds.push_back(processText(process) + ", the other end of this pseudo-terminal");
    }
    addList("far end", farEnds, lines);
}

bool opensOneOf(const PortFacts& facts, const std::vector<SerialDeviceEntry>& devices) {
    for (const SerialDeviceEntry& device : devices) {
        // A path that leads nowhere has an empty device, which must not count as a match.
        if (!facts.device.empty() && facts.device == device.device) return true;
    }
    return false;
}

// The port whose option should take the device, in this order: the port that opens it
// now; else a port that opens none of the listed devices, preferring one that cannot be
// used; else the first port that cannot be used; else port 1.
int optionPortFor(const SerialDeviceEntry& device, const std::vector<SerialDeviceEntry>& devices,
                  const std::vector<PortFacts>& ports, std::string& note) {
    // Past this loop the result no longer depends on the device, so all devices that no port opens
    // get the same option. They are alternatives to choose from, not options to give together.
    for (const PortFacts& facts : ports) {
        if (!facts.device.empty() && facts.device == device.device) {
            note = portName(facts.portNumber) + " opens it now";
            return facts.portNumber;
        }
    }
    int free = 0;
    for (const PortFacts& facts : ports) {
        if (opensOneOf(facts, devices)) continue;
        // An unusable port wins at once, while a usable one is remembered in case no such port
        // follows. If port 1 works on an unlisted device and port 2 is judged unusable, the answer
        // is 2.
        if (!judgePort(facts).usable()) return facts.portNumber;
        if (free == 0) free = facts.portNumber;
    }
    if (free != 0) return free;
    // Reached when every port opens a listed device already; taking over an unusable port then
    // costs nothing that works.
    for (const PortFacts& facts : ports) {
        if (!judgePort(facts).usable()) return facts.portNumber;
    }
    return 1;
}

std::string deviceSummary(const SerialDeviceEntry& device) {
    std::string what = device.maker;
    // The blank goes in only after a maker, so a model alone does not start with one.
    if (!device.model.empty()) what += (what.empty() ? "" : " ") + device.model;
    if (what.empty()) {
        // rfind from position 0 can match only at the start, which makes it a test for a prefix.
        if (device.name.rfind("ttyS", 0) == 0) {
            what = "a UART";
        } else if (device.name.rfind("ttyUSB", 0) == 0) {
            what = "a USB serial adapter";
        } else if (device.name.rfind("ttyACM", 0) == 0) {
            what = "a USB modem or serial adapter";
        } else {
            what = "a serial device";
        }
    }
    if (!device.kernelConsole.empty())
        what += "; the kernel's console (" + device.kernelConsole + ")";
    return what;
}

}  // namespace

std::vector<std::string> describePort(const PortFacts& facts) {
    std::vector<std::string> lines{heading(facts)};
    if (!facts.linkTarget.empty()) lines.push_back(linkLine(facts));
    // Left out when the heading or the link line already shows the same name.
    if (!facts.byIdName.empty() && facts.byIdName != facts.linkTarget &&
        facts.byIdName != facts.path) {
        lines.push_back(labelled("by-id", shownText(facts.byIdName) + " (stays with the adapter)"));
    }
    lines.push_back(labelled("device", deviceText(facts)));
    if (!facts.kernelConsole.empty()) {
        lines.push_back(labelled("console", "the kernel's console (" + facts.kernelConsole +
                                                "): its messages go out on this line"));
    }
    // Who may open it and who holds it matter only for a port that could work at all.
    if (facts.kind == PortKind::Terminal && !facts.ownTerminal &&
        facts.uart != UartPresence::Missing) {
        addAccess(facts, lines);
        addUsers(facts, lines);
    }
    // Stands last for every port, also for one whose access and users were skipped.
    lines.push_back(labelled("verdict", verdictText(judgePort(facts))));
    return lines;
}

std::vector<std::string> describeDevices(const std::vector<SerialDeviceEntry>& devices,
                                         const std::vector<PortFacts>& ports) {
    if (devices.empty()) {
        return {
            "Serial devices on this machine: none (no ttyS name with a UART behind it, no "
            "ttyUSB or ttyACM adapter)"};
    }
    std::vector<std::string> lines{"Serial devices on this machine:"};
    for (const SerialDeviceEntry& device : devices) {
        std::string note;
        const int port = optionPortFor(device, devices, ports, note);
        lines.push_back(std::string(Indent) + shownText(device.device) + ": " +
                        deviceSummary(device) + (note.empty() ? "" : "; " + note));
        // The by-id name is preferred because it stays with the adapter, while a ttyUSB number can
        // change when adapters are plugged in again. The first name serves when there are several.
        const std::string& path =
            device.byIdNames.empty() ? device.device : device.byIdNames.front();
        lines.push_back(std::string(Indent) + std::string(Indent) + portOption(port) + " " +
                        shownText(path));
    }
    return lines;
}

PortsReport reportPorts(const std::vector<PortFacts>& ports,
                        const std::vector<SerialDeviceEntry>& devices) {
    PortsReport report;
    bool anyUsable = false;
    for (const PortFacts& facts : ports) {
        for (const std::string& line : describePort(facts)) report.text += line + "\n";
        // One usable port is enough for status 0. An empty list of ports leaves this false and so
        // ends in status 1.
        anyUsable = anyUsable || judgePort(facts).usable();
    }
    if (!anyUsable) {
        report.text += "No port can be used.\n";
        report.exitStatus = 1;
    }
    // The devices are listed whatever the status, since an operator without a usable port needs
    // their options most.
    for (const std::string& line : describeDevices(devices, ports)) report.text += line + "\n";
    return report;
}

}  // namespace platform
