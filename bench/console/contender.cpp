/*
 * Builds the records of the programs a console benchmark compares: korvex binaries at given paths,
 * and other serial tools found on this machine. Nothing here starts a contender; only dpkg-query
 * is run, to learn versions.
 */
#include "bench/console/contender.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace bench {

namespace {

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        // Empty PATH entries are skipped, so the current directory is not searched through them.
        if (!directory.empty() && access((directory + '/').append(program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// The installed version of a Debian package, or empty.
std::string packageVersion(const std::string& package) {
    // The single quotes keep the shell from expanding ${Version}, which dpkg-query fills in
    // itself. The format adds no newline, and an unknown package gives an empty version because
    // its error text is discarded.
    std::string command = "dpkg-query -W -f='${Version}' " + package + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string version;
    char buffer[128];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) version += buffer;
    pclose(pipe);
    return version;
}

}  // namespace

Contender console(const std::string& binary) {
    return Contender{"korvex", {binary}, "COM2", true, ""};
}

Contender staticConsole(const std::string& binary) {
    return Contender{"korvex-static", {binary}, "COM2", true, ""};
}

Contender plainConsole(const std::string& binary) {
    return Contender{"korvex-plain", {binary}, "COM2", true, ""};
}

std::vector<Contender> installedPeers(std::vector<std::string>& missing) {
    // {PORT} stays in the commands as a placeholder.
    const std::vector<Contender> known = {
        {"picocom",
         {"picocom", "-b", "9600", "--noreset", "--quiet", "{PORT}"},
         "ttyBENCH0",
         false,
         ""},
        {"tio", {"tio", "-b", "9600", "{PORT}"}, "ttyBENCH0", false, ""},
        {"plain-copy", {"socat", "-,rawer", "FILE:{PORT},rawer"}, "ttyBENCH0", false, ""},
    };
    std::vector<Contender> found;
    for (Contender peer : known) {
        const std::string& program = peer.command.front();
        if (!onPath(program)) {
            // Records the program, not the contender's name: "socat" for "plain-copy". The list is
            // added to, not cleared first.
            missing.push_back(program);
            continue;
        }
        peer.version = packageVersion(program);
        found.push_back(peer);
    }
    return found;
}

}  // namespace bench
