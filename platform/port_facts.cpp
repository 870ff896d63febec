/*
 * Fills one PortFacts from the file system, the tty class directory, the user and group database
 * and the port locks. gatherPortFacts resolves the port's path to a final device first, and the
 * later lookups build on that result. It returns early when there is no path, the path leads
 * nowhere or the device can't be examined, leaving the remaining fields at their defaults. The
 * helpers report failure as an empty string, Unknown or a plain number, so a partial answer still
 * comes back.
 */
#include "platform/port_facts.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/serial_device.h"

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

// `device` must already be fully resolved, as each entry is resolved and compared as text. A
// directory that can't be read gives an empty name.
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
    // Tested before `type` is used, because a failed number parse stores 0, which would read as
    // Missing.
    if (!(typeFile >> type)) return UartPresence::Unknown;
    return type == 0 ? UartPresence::Missing : UartPresence::Present;
}

std::vector<gid_t> processGroups() {
    int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0) groups.resize(static_cast<std::size_t>(getgroups(count, groups.data())));
    // getgroups may leave out the effective group, so it is added; a duplicate does no harm.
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
    // A user's primary group usually doesn't name them among its members, so it is checked
    // separately.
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

PortFacts gatherPortFacts(int portNumber, const PortFactsSources& sources) {
    PortFacts facts;
    facts.portNumber = portNumber;
    facts.path = serialDevicePath(portNumber);
    if (facts.path.empty()) return facts;
    facts.localEntry = facts.path.front() != '/';

    struct stat entry {};
    // lstat looks at the link itself, so a dangling link still gets its linkTarget although device
    // stays empty.
    if (lstat(facts.path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
        facts.linkTarget = linkText(facts.path);
    }
    facts.device = finalTarget(facts.path);
    if (facts.device.empty()) return facts;

    struct stat device {};
    if (stat(facts.device.c_str(), &device) != 0) return facts;
    facts.exists = true;
    facts.characterDevice = S_ISCHR(device.st_mode);
    // Drops the file type bits: 020660 becomes 0660.
    facts.mode = device.st_mode & 07777;
    facts.owner = userName(device.st_uid);
    facts.groupId = device.st_gid;
    if (facts.characterDevice) {
        facts.byIdName = byIdNameOf(facts.device, sources.byIdDirectory);
        facts.uart = uartOf(facts.device, sources.ttyClassDirectory);
    }
    // As the open would be checked: with this process's effective ids and groups.
    if (faccessat(AT_FDCWD, facts.device.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
        facts.accessError = errno;
    }
    lookUpGroup(facts);
    // Differs from listedInGroup when, say, a user was added to the group after this session
    // logged in.
    for (gid_t held : processGroups()) facts.inGroupNow = facts.inGroupNow || held == facts.groupId;
    if (facts.characterDevice) facts.holder = findPortHolder(facts.path, sources.lockDirectories);
    return facts;
}

}  // namespace platform
