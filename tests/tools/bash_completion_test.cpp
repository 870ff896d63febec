// The bash completion of korvex and korvex-sim, run in bash as bash-completion runs it:
// the words of the command line in COMP_WORDS, the function's replies read back. The
// options each once (--ports and --log apart), serial lines after --com1/--com2, files
// after --log, the "--com1=PATH" form whether or not bash splits the word at "=".
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"
#include "tests/support/port_holders.h"
#include "tests/support/shell_command.h"

namespace {

using Words = std::vector<std::string>;

std::string shellQuoted(const std::string& word) {
    std::string text = "'";
    for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

// The replies of the completion function for the command line `words`, the last word
// the one being completed, in the current directory.
Words complete(const Words& words) {
    const std::string function = words.front() == "korvex-sim" ? "_korvex_sim" : "_korvex";
    std::string script =
        "source " + shellQuoted(KORVEX_COMPLETION_FILE) + " || exit 3; COMP_WORDS=(";
    for (const std::string& word : words) script += shellQuoted(word) + " ";
    script += "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; " + function +
              " || exit 4; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const std::string command = "bash --norc --noprofile -c " + shellQuoted(script);
    const support::CommandResult result = support::runCommand(command);
    EXPECT_EQ(result.status, 0) << command;
    const std::string& output = result.output;
    Words replies;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        if (end > start) replies.push_back(output.substr(start, end - start));
    }
    return replies;
}

std::string shown(const Words& words) {
    std::string text;
    for (const std::string& word : words) text += "[" + word + "]";
    return text;
}

struct Case {
    Words line;
    Words offered;
};

Words sorted(Words words) {
    std::sort(words.begin(), words.end());
    return words;
}

// bash sorts the replies it shows; files come in the order the directory gives them.
void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(sorted(complete(c.line)), sorted(c.offered)) << shown(c.line);
}

TEST(BashCompletion, OffersEachOptionOnceAndNothingAfterHelpOrVersion) {
    expectCases({
        {{"korvex", ""}, {"--help", "--version", "--ports", "--com1", "--com2", "--log"}},
        {{"korvex", "--"}, {"--help", "--version", "--ports", "--com1", "--com2", "--log"}},
        {{"korvex", "--c"}, {"--com1", "--com2"}},
        {{"korvex", "--com1", "COM1", "--"}, {"--ports", "--com2", "--log"}},
        {{"korvex", "--com2=/dev/ttyS1", "--"}, {"--ports", "--com1", "--log"}},
        {{"korvex", "--ports", "--p"}, {}},
        // --ports and --log refuse each other.
        {{"korvex", "--ports", "--"}, {"--com1", "--com2"}},
        {{"korvex", "--log", "x.log", "--"}, {"--com1", "--com2"}},
        {{"korvex", "--log=x.log", "--com1", "COM1", "--"}, {"--com2"}},
        {{"korvex", "--com2", "COM2", "--ports", "--"}, {"--com1"}},
        {{"korvex", "--help", ""}, {}},
        {{"korvex", "--version", "--"}, {}},
        {{"korvex", "COM"}, {}},  // no arguments but the options
        {{"korvex-sim", "--re"}, {"--reply", "--reconnect"}},
        {{"korvex-sim", "--reply", "OK", "--echo", "--re"}, {"--reply", "--reconnect"}},
        {{"korvex-sim", "--echo", "--e"}, {}},
        {{"korvex-sim", "--port", ""}, {"COM1", "COM2"}},
        {{"korvex-sim", "--port=C"}, {"--port=COM1", "--port=COM2"}},
        {{"korvex-sim", "--reply", ""}, {}},
    });
}

// After the port options only what could be a port: folders on the way, and links or
// devices that come to a serial line (here a pseudo-terminal's slave), never a plain file,
// a device that is no terminal or a terminal of the machine's own.
TEST(BashCompletion, OffersFilesHereAfterThePortOptionsAndLog) {
    support::TempDirectory directory;
    support::PseudoTerminal line;
    directory.write("session.txt", "");
    ASSERT_EQ(symlink(line.device().c_str(), "adapter"), 0);
    ASSERT_EQ(symlink("/dev/null", "any-null"), 0);
    ASSERT_EQ(symlink("/dev/tty5", "any-console"), 0);
    ASSERT_EQ(symlink("/dev/ptmx", "any-ptmx"), 0);
    ASSERT_EQ(symlink("session.txt", "any-file"), 0);
    ASSERT_EQ(mkdir("records", 0755), 0);
    expectCases({
        {{"korvex", "--com1", "any"}, {}},
        {{"korvex", "--log", "any-f"}, {"any-file"}},
        {{"korvex", "--log", "se"}, {"session.txt"}},
        {{"korvex", "--log", "rec"}, {"records"}},
        {{"korvex", "--log", "nothing-so"}, {}},
        {{"korvex", "--com1", "ad"}, {"adapter"}},
        // bash splits "--com2=ad" at "=" by default; without "=" among the word breaks the
        // whole word is replaced, so the replies keep the option.
        {{"korvex", "--com2", "=", "ad"}, {"adapter"}},
        {{"korvex", "--com2=ad"}, {"--com2=adapter"}},
        {{"korvex", "--log=se"}, {"--log=session.txt"}},
        {{"korvex-sim", "--log", "se"}, {"session.txt"}},
    });
    // Right after "=": the devices, then what here could be a port, as after "--com2 ".
    const Words afterEquals = complete({"korvex", "--com2", "="});
    EXPECT_EQ(afterEquals, complete({"korvex", "--com2", ""}));
    ASSERT_GE(afterEquals.size(), 2u);
    EXPECT_EQ(sorted(Words(afterEquals.end() - 2, afterEquals.end())),
              (Words{"adapter", "records"}))
        << shown(afterEquals);
    // A pseudo-terminal's slave by its own name, among its neighbours.
    const std::string pts = line.device().substr(0, line.device().rfind('/') + 1);
    const Words slaves = complete({"korvex", "--com1", pts});
    EXPECT_NE(std::find(slaves.begin(), slaves.end(), line.device()), slaves.end())
        << shown(slaves);
    EXPECT_EQ(std::find(slaves.begin(), slaves.end(), pts + "ptmx"), slaves.end()) << shown(slaves);
}

// The serial devices of this machine come first, each once although it is a file too,
// and only devices: the /dev/ttyS names whose kernel found no UART are left out.
TEST(BashCompletion, OffersTheSerialDevicesPresentAfterThePortOptions) {
    const Words offered = complete({"korvex", "--com1", "/dev/tty"});
    Words devices;
    for (const std::string& path : offered) {
        if (path.rfind("/dev/ttyS", 0) == 0 || path.rfind("/dev/ttyUSB", 0) == 0 ||
            path.rfind("/dev/ttyACM", 0) == 0)
            devices.push_back(path);
    }
    Words once = offered;
    std::sort(once.begin(), once.end());
    EXPECT_EQ(std::adjacent_find(once.begin(), once.end()), once.end()) << shown(offered);
    for (const std::string& device : devices) {
        struct stat entry {};
        ASSERT_EQ(stat(device.c_str(), &entry), 0) << device;
        EXPECT_TRUE(S_ISCHR(entry.st_mode)) << device;
    }
    // Of the other files under /dev that begin so, no terminal of the machine's own: not
    // /dev/tty, nor a virtual console /dev/tty0-tty63.
    for (const std::string& path : offered) {
        const std::string name = path.substr(5);
        const bool console =
            name == "tty" || (name.size() > 3 && name.size() <= 5 &&
                              name.find_first_not_of("0123456789", 3) == std::string::npos);
        EXPECT_FALSE(console) << path << " is no serial line: " << shown(offered);
    }
    const auto firstOther = std::find_if(offered.begin(), offered.end(), [](const auto& path) {
        return path.rfind("/dev/ttyS", 0) != 0 && path.rfind("/dev/ttyUSB", 0) != 0 &&
               path.rfind("/dev/ttyACM", 0) != 0;
    });
    EXPECT_TRUE(std::all_of(firstOther, offered.end(), [&](const std::string& path) {
        return std::find(devices.begin(), devices.end(), path) == devices.end();
    })) << shown(offered);
    EXPECT_EQ(static_cast<std::size_t>(firstOther - offered.begin()), devices.size())
        << "the devices first: " << shown(offered);
    // A /dev/ttyS name that the kernel found no UART behind (most machines have several).
    DIR* dev = opendir("/dev");
    ASSERT_NE(dev, nullptr);
    while (const dirent* entry = readdir(dev)) {
        const std::string name = entry->d_name;
        if (name.rfind("ttyS", 0) != 0) continue;
        std::ifstream type("/sys/class/tty/" + name + "/type");
        std::string uart;
        if (type >> uart && uart == "0") {
            EXPECT_EQ(std::find(offered.begin(), offered.end(), "/dev/" + name), offered.end())
                << name << " has no UART: " << shown(offered);
        }
    }
    closedir(dev);
}

}  // namespace
