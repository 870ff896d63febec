#include "platform/ports/port_facts.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/text/shown_text.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

std::string linkText(const std::string& path) {
    std::error_code error;
    fs::path target = fs::read_symlink(path, error);
    return error ? std::string() : target.string();
}

std::string finalTarget(const std::string& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? std::string() : resolved.string();
}

std::string byIdNameOf(const std::string& device, const std::string& directory) {
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        if (finalTarget(entry->path().string()) == device) return entry->path().string();
    }
    return {};
}

UartPresence uartOf(const std::string& device, const std::string& ttyClassDirectory) {
    std::ifstream typeFile(fs::path(ttyClassDirectory) / fs::path(device).filename() / "type");
    int type = -1;
    if (!(typeFile >> type)) return UartPresence::Unknown;
    return type == 0 ? UartPresence::Missing : UartPresence::Present;
}

// "4:64" or "4 64-111" and the like, as the kernel's lists write device numbers.
bool inRange(unsigned number, const std::string& range) {
    unsigned first = 0, last = 0;
    char dash = 0;
    std::istringstream text(range);
    if (!(text >> first)) return false;
    last = first;
    if (text >> dash && dash == '-' && !(text >> last)) return false;
    return number >= first && number <= last;
}

// What a terminal driver's type in the kernel's list makes its devices. Only a serial
// driver's device and a pseudo-terminal's slave can be lines to a controller. The others
// are this machine's own terminals: consoles, and the multiplexer that hands out
// pseudo-terminals. For those, `role` says which.
enum class DriverKind { None, Line, Other };

DriverKind lineKindOf(const std::string& type, std::string& role) {
    if (type == "serial" || type == "pty:slave") return DriverKind::Line;
    if (type == "console") {
        role = "a virtual console";
    } else if (type == "system:vtmaster") {
        role = "the virtual console in front";
    } else if (type == "system:console") {
        role = "the system console";
    } else if (type == "system") {
        role = "the multiplexer of pseudo-terminals";
    } else if (type == "pty:master") {
        role = "the master side of a pseudo-terminal";
    } else {
        role = "a terminal of the kind " + shownText(type);
    }
    return DriverKind::Other;
}

// Which kind of terminal driver serves the character device. It is the first line of the
// kernel's driver list ("serial  /dev/ttyS  4  64-111  serial") whose numbers cover the
// device, judged by the type in its last column. Without the list, any character device
// may be a serial line, and the open will tell.
DriverKind driverOf(dev_t device, const std::string& driversFile, std::string& role) {
    std::ifstream drivers(driversFile);
    if (!drivers) return DriverKind::Line;
    for (std::string line; std::getline(drivers, line);) {
        std::istringstream fields(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
        if (words.size() < 5) continue;
        const std::string& majors = words[words.size() - 3];
        const std::string& minors = words[words.size() - 2];
        if (inRange(major(device), majors) && inRange(minor(device), minors))
            return lineKindOf(words.back(), role);
    }
    return DriverKind::None;
}

// The controlling terminal's device number from /proc/self/stat (field 7); 0 for none.
dev_t controllingTerminal() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(text.substr(end + 1));
    std::string state;
    long parent = 0, group = 0, session = 0;
    unsigned long terminal = 0;
    if (!(fields >> state >> parent >> group >> session >> terminal)) return 0;
    return static_cast<dev_t>(terminal);
}

bool sameDevice(dev_t one, dev_t other) {
    return major(one) == major(other) && minor(one) == minor(other);
}

PortKind kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return PortKind::Directory;
    if (S_ISREG(mode)) return PortKind::PlainFile;
    if (S_ISFIFO(mode)) return PortKind::Fifo;
    if (S_ISSOCK(mode)) return PortKind::Socket;
    if (S_ISBLK(mode)) return PortKind::BlockDevice;
    return PortKind::Terminal;  // a character device, until its driver says otherwise
}

// Notes a path that cannot be followed: nothing there, a loop, or a way this user may
// not take.
void noteUnreachable(PortFacts& facts, int error) {
    facts.lookError = error;
    if (error == ELOOP) {
        facts.kind = PortKind::LinkLoop;
    } else if (error == ENOENT || error == ENOTDIR) {
        facts.kind = PortKind::Missing;
    } else {
        facts.kind = PortKind::Unreachable;
    }
}

// /dev/tty is whatever terminal controls this program; without one it leads nowhere.
constexpr unsigned ControllingMajor = 5, ControllingMinor = 0;

void lookAtTerminal(PortFacts& facts, const PortFactsSources& sources) {
    std::string role;
    const DriverKind driver = driverOf(facts.deviceNumber, sources.ttyDriversFile, role);
    if (driver == DriverKind::None) {
        facts.kind = PortKind::NotATerminal;
        return;
    }
    // /dev/tty is this program's own terminal, whatever that is, or nothing.
    const bool controlling =
        sameDevice(facts.deviceNumber, makedev(ControllingMajor, ControllingMinor));
    if (driver == DriverKind::Other && !controlling) {
        facts.kind = PortKind::NotALine;
        facts.terminalRole = role;
        return;
    }
    if (controlling) {
        if (controllingTerminal() == 0) {
            facts.kind = PortKind::Missing;
            facts.lookError = ENXIO;
            return;
        }
        facts.ownTerminal = true;
    }
    facts.ownTerminal = facts.ownTerminal || isOwnTerminal(facts.deviceNumber);
    facts.uart = uartOf(facts.device, sources.ttyClassDirectory);
    facts.kernelConsole =
        kernelConsoleOf(fs::path(facts.device).filename().string(), facts.deviceNumber, sources);
    // Others using this program's own terminal (its shell, ...) do not matter: the port
    // is refused as the program's terminal anyway.
    if (!facts.ownTerminal) facts.users = findPortUsers(facts.path, sources.lockDirectories);
}

std::vector<gid_t> processGroups() {
    int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0) groups.resize(static_cast<std::size_t>(getgroups(count, groups.data())));
    groups.push_back(getegid());
    return groups;
}

std::string userName(uid_t id) {
    const passwd* user = getpwuid(id);
    return user != nullptr ? std::string(user->pw_name) : std::to_string(id);
}

// The group's name, and whether the database gives it to the user behind this process.
void lookUpGroup(PortFacts& facts) {
    facts.group = std::to_string(facts.groupId);
    const passwd* user = getpwuid(geteuid());
    if (user != nullptr && user->pw_gid == facts.groupId) facts.listedInGroup = true;
    const group* entry = getgrgid(facts.groupId);
    if (entry == nullptr) return;
    facts.group = entry->gr_name;
    if (user == nullptr) return;
    for (char** member = entry->gr_mem; *member != nullptr; ++member) {
        if (std::string_view(*member) == user->pw_name) facts.listedInGroup = true;
    }
}

}  // namespace

bool isOwnTerminal(dev_t device) {
    const dev_t controlling = controllingTerminal();
    if (controlling != 0 && sameDevice(device, controlling)) return true;
    for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat entry {};
        if (fstat(standard, &entry) == 0 && S_ISCHR(entry.st_mode) &&
            sameDevice(entry.st_rdev, device))
            return true;
    }
    return false;
}

PortFacts lookAtPort(int portNumber, const PortPaths& given, const PortFactsSources& sources) {
    PortFacts facts;
    facts.portNumber = portNumber;
    const PortPath port = lookUpPort(portNumber, given);
    facts.path = port.path;
    facts.origin = port.origin;
    if (facts.path.empty()) return facts;

    struct stat entry {};
    if (lstat(facts.path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
        facts.linkTarget = linkText(facts.path);
    }
    struct stat device {};
    if (stat(facts.path.c_str(), &device) != 0) {
        noteUnreachable(facts, errno);
        return facts;
    }
    facts.device = finalTarget(facts.path);
    facts.kind = kindOf(device.st_mode);
    facts.mode = device.st_mode & 07777;
    facts.groupId = device.st_gid;
    if (S_ISCHR(device.st_mode) || S_ISBLK(device.st_mode)) facts.deviceNumber = device.st_rdev;
    // As the open would be checked: with this process's effective ids and groups.
    if (faccessat(AT_FDCWD, facts.path.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
        facts.accessError = errno;
    }
    if (facts.kind == PortKind::Terminal) lookAtTerminal(facts, sources);
    return facts;
}

PortFacts gatherPortFacts(int portNumber, const PortPaths& given, const PortFactsSources& sources) {
    PortFacts facts = lookAtPort(portNumber, given, sources);
    if (facts.device.empty()) return facts;
    struct stat device {};
    if (stat(facts.device.c_str(), &device) == 0) facts.owner = userName(device.st_uid);
    if (facts.kind == PortKind::Terminal) {
        facts.byIdName = byIdNameOf(facts.device, sources.byIdDirectory);
    }
    lookUpGroup(facts);
    for (gid_t held : processGroups()) facts.inGroupNow = facts.inGroupNow || held == facts.groupId;
    return facts;
}

std::string kernelConsoleOf(const std::string& name, dev_t device,
                            const PortFactsSources& sources) {
    std::ifstream commandLine(sources.kernelCommandLine);
    for (std::string word; commandLine >> word;) {
        if (word.rfind("console=", 0) != 0) continue;
        const std::string named = word.substr(8, word.find(',') - 8);
        if (named == name) return "console=" + named;
    }
    // "ttyS0                -W- (EC p a)    4:64": the device's numbers stand last.
    std::ifstream consoles(sources.consolesFile);
    for (std::string line; std::getline(consoles, line);) {
        const std::size_t last = line.find_last_of(' ');
        const std::string numbers = line.substr(last == std::string::npos ? 0 : last + 1);
        const std::size_t colon = numbers.find(':');
        if (colon == std::string::npos) continue;
        if (inRange(major(device), numbers.substr(0, colon)) &&
            inRange(minor(device), numbers.substr(colon + 1)))
            return "/proc/consoles";
    }
    return {};
}

}  // namespace platform
