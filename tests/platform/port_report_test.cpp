// The port report from the facts of a port: each case is one situation an admin meets.
#include "platform/port_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using platform::PortFacts;
using platform::UartPresence;

// A port that works: /dev/ttyS0, present, read and write allowed.
PortFacts working() {
    // Fields not set here keep their defaults. The cases below expect those to read as no local
    // entry, no access error and no holder, so a changed default in PortFacts would show up in
    // nearly every expected text.
    PortFacts facts;
    facts.portNumber = 1;
    // With no link to follow, the path opened and the device reached are the same, and the report
    // prints no link line.
    facts.path = facts.device = "/dev/ttyS0";
    facts.exists = facts.characterDevice = true;
    facts.uart = UartPresence::Present;
    facts.owner = "root";
    facts.groupId = 20;
    facts.group = "dialout";
    facts.mode = 0660;
    return facts;
}

// The same device reached through a COM1 link in the working directory.
PortFacts linked(const std::string& target, const std::string& device) {
    // Starting from a working port leaves the device present and accessible, so a case that wants
    // a dangling link or a plain file has to clear those flags itself.
    PortFacts facts = working();
    facts.path = "COM1";
    facts.localEntry = true;
    facts.linkTarget = target;
    facts.device = device;
    // Unknown must not count against a port: the by-id cases below keep this value and still
    // expect "usable:  yes". Only Missing turns the answer to no.
    facts.uart = UartPresence::Unknown;
    return facts;
}

// Both group flags stay false, so the plain result means a user outside the group. The mode
// matters as much as the group: 0660 lets group members in and leads to advice about joining,
// while 0600 shuts them out and leads to the owner-only text.
PortFacts denied(const std::string& group, mode_t mode) {
    PortFacts facts = working();
    facts.accessError = EACCES;
    facts.group = group;
    facts.mode = mode;
    return facts;
}

// The last line gets its newline too, so each expected text must end in one; an empty list gives
// an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(PortReport, DescribesWhereThePortLeadsAndWhatIsThere) {
    const std::string DefaultHeading =
        "COM1: opens /dev/ttyS0 (there is no COM1 in this directory)\n";
    const std::string LinkHeading = "COM1: opens COM1 in this directory\n";
    const std::string ByIdName = "/dev/serial/by-id/usb-Maker_Adapter_A1-if00-port0";
    // What a device this user may use and nobody holds shows after its heading and link.
    const std::string UsableDevice =
        "  device:  present\n"
        "  access:  this user may read and write it\n"
        "  held by: nobody\n"
        "  usable:  yes\n";

    // The facts are held by value, so each push_back keeps its own copy and the cases cannot
    // affect each other.
    struct Case {
        const char* situation;
        PortFacts facts;
        std::string text;
    };
    std::vector<Case> cases;
    cases.push_back({"a built-in port that works", working(), DefaultHeading + UsableDevice});
    // The UART stays Present, so this also pins the order of the checks: a device that does not
    // exist is reported as missing whatever the UART says, and the access and holder lines are
    // left out.
    PortFacts missing = working();
    missing.device.clear();
    missing.exists = missing.characterDevice = false;
    cases.push_back({"no such device", missing,
                     DefaultHeading + "  device:  missing\n"
                                      "  usable:  no\n"});
    // Unlike a missing device, the node can still be opened, so access and holder are reported as
    // usual and only the last line changes to no.
    PortFacts noUart = working();
    noUart.uart = UartPresence::Missing;
    cases.push_back({"a node without a UART", noUart,
                     DefaultHeading +
                         "  device:  a name only: the kernel found no UART behind /dev/ttyS0\n"
                         "  access:  this user may read and write it\n"
                         "  held by: nobody\n"
                         "  usable:  no\n"});
    // The link already goes through the by-id name, so no separate by-id line is expected. Target
    // and device differ, which is why the link line adds "which is /dev/ttyUSB0".
    PortFacts byIdLink = linked(ByIdName, "/dev/ttyUSB0");
    byIdLink.byIdName = ByIdName;
    cases.push_back({"a link to the adapter's by-id name", byIdLink,
                     LinkHeading + "  link:    leads to " + ByIdName + ", which is /dev/ttyUSB0\n" +
                         UsableDevice});
    // Here target and device are equal, so the "which is" part falls away, and the by-id line
    // appears to offer the lasting name.
    PortFacts directLink = linked("/dev/ttyUSB0", "/dev/ttyUSB0");
    directLink.byIdName = ByIdName;
    cases.push_back({"a link to the adapter's changing name", directLink,
                     LinkHeading +
                         "  link:    leads to /dev/ttyUSB0\n"
                         "  by-id:   " +
                         ByIdName + " (stays with the adapter)\n" + UsableDevice});
    // An empty device next to a non-empty link target is what marks a link that leads nowhere.
    PortFacts dangling = linked("/dev/ttyUSB3", "");
    dangling.exists = dangling.characterDevice = false;
    cases.push_back({"a link to an adapter that is unplugged", dangling,
                     LinkHeading + "  link:    leads to /dev/ttyUSB3, which does not exist\n"
                                   "  device:  missing\n"
                                   "  usable:  no\n"});
    // The entry still exists, so the report must say "not a device" rather than "missing". The
    // empty link target suppresses the link line.
    PortFacts plainFile = linked("", "/home/op/COM1");
    plainFile.characterDevice = false;
    cases.push_back({"a plain file in the port's place", plainFile,
                     LinkHeading +
                         "  device:  not a device: the console opens only a serial device or a "
                         "pseudo-terminal\n"
                         "  usable:  no\n"});
    // An error other than EACCES gets just the system's error text, with no explanation about
    // groups or modes below it.
    PortFacts otherError = working();
    otherError.accessError = EIO;
    cases.push_back({"a check that fails for another reason", otherError,
                     DefaultHeading + "  device:  present\n"
                                      "  access:  denied (Input/output error)\n"
                                      "  held by: nobody\n"
                                      "  usable:  no\n"});
    // Access is allowed here, so the holder alone makes the port unusable.
    PortFacts heldByLockFile = working();
    heldByLockFile.holder =
        platform::PortHolder{platform::PortHolder::Lock::LockFile, 4242, "picocom"};
    cases.push_back({"a port another program holds by its lock file", heldByLockFile,
                     DefaultHeading + "  device:  present\n"
                                      "  access:  this user may read and write it\n"
                                      "  held by: picocom (process 4242), by its lock file; the "
                                      "console cannot open it until that program lets it go\n"
                                      "  usable:  no\n"});
    // Process id 0 and an empty name stand for an unknown holder: the text falls back to "a
    // program" and leaves the process number out.
    PortFacts heldByDeviceLock = working();
    heldByDeviceLock.holder = platform::PortHolder{platform::PortHolder::Lock::DeviceLock, 0, ""};
    cases.push_back({"a port held by a lock on the device whose holder cannot be named",
                     heldByDeviceLock,
                     DefaultHeading + "  device:  present\n"
                                      "  access:  this user may read and write it\n"
                                      "  held by: a program, by a lock on the device; the console "
                                      "cannot open it until that program lets it go\n"
                                      "  usable:  no\n"});

    for (const Case& c : cases) {
        EXPECT_EQ(joined(platform::describePort(c.facts)), c.text) << c.situation;
    }
}

TEST(PortReport, SaysWhyAccessIsDeniedAndWhatToDo) {
    struct Case {
        const char* situation;
        PortFacts facts;
        std::vector<std::string> explanation;  // below "denied (Permission denied)"
    };
    // Listed in the group but without it in the running session: the advice is to log in again,
    // not to join.
    PortFacts notYet = denied("dialout", 0660);
    notYet.listedInGroup = true;
    PortFacts ownerOnly = denied("root", 0600);
    ownerOnly.listedInGroup = true;  // the mode, not the group, is what keeps the user out
    // Mode 0660 and current membership should be enough, so the report states the contradiction
    // and gives no advice.
    PortFacts inGroup = denied("dialout", 0660);
    inGroup.inGroupNow = inGroup.listedInGroup = true;
    std::vector<Case> cases = {
        {"the group dialout, not joined",
         denied("dialout", 0660),
         {"the device belongs to group dialout, which this user is not in:",
          "join it with  sudo usermod -aG dialout $USER  and log in again"}},
        {"another group, not joined",
         denied("uucp", 0660),
         {"the device belongs to group uucp (serial devices usually to dialout), which this "
          "user is not in:",
          "join it with  sudo usermod -aG uucp $USER  and log in again"}},
        {"joined, but not logged in again",
         notYet,
         {"this user was added to its group dialout after logging in:",
          "log in again for the group to count"}},
        {"a device only its owner may open",
         ownerOnly,
         {"only its owner root may open it (mode 0600, group root);",
          "serial devices usually belong to group dialout with mode 0660"}},
        {"in the group and still denied",
         inGroup,
         {"this user is in its group dialout, and still may not open it"}},
    };
    for (const Case& c : cases) {
        std::string expected =
            "COM1: opens /dev/ttyS0 (there is no COM1 in this directory)\n"
            "  device:  present\n"
            "  access:  denied (Permission denied)\n";
        // Eleven spaces match the width of "  access:  ", so the explanation lines up under the
        // word "denied".
        for (const std::string& line : c.explanation) expected += "           " + line + "\n";
        expected +=
            "  held by: nobody\n"
            "  usable:  no\n";
        EXPECT_EQ(joined(platform::describePort(c.facts)), expected) << c.situation;
    }
}

TEST(PortReport, ExitsWithOneOnlyWhenNeitherPortCanBeUsed) {
    PortFacts usable = working();
    PortFacts unusable = denied("dialout", 0660);
    // Only the number changes; the path is still /dev/ttyS0. That does no harm, as the expected
    // text comes from describePort on the same facts.
    unusable.portNumber = 2;

    // One usable port is enough for status 0, and the text is then just the two descriptions in
    // the order given, with no closing sentence.
    platform::PortsReport one = platform::reportPorts({usable, unusable});
    EXPECT_EQ(one.exitStatus, 0);
    EXPECT_EQ(one.text,
              joined(platform::describePort(usable)) + joined(platform::describePort(unusable)));

    // This test checks how the reports are joined and the exit status; the wording for a single
    // port is pinned by the tests above.
    PortFacts missing = working();
    missing.exists = false;
    platform::PortsReport none = platform::reportPorts({missing, unusable});
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_EQ(none.text, joined(platform::describePort(missing)) +
                             joined(platform::describePort(unusable)) + "No port can be used.\n");
}

}  // namespace
