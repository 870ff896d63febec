// The port report from the facts of a port: each case is one situation an admin meets.
#include "platform/ports/port_report.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using platform::PortFacts;
using platform::PortHolder;
using platform::PortKind;
using platform::UartPresence;

// A port that works: /dev/ttyS0, present, read and write allowed.
PortFacts working() {
    // The other cases start from this one and change the few facts they are about. Fields not set
    // here keep their defaults: no error, no link, no holders, and the origin that gives the
    // built-in heading.
    PortFacts facts;
    facts.portNumber = 1;
    // With path and device the same and no linkTarget, the report has no link line to write.
    facts.path = facts.device = "/dev/ttyS0";
    facts.kind = PortKind::Terminal;
    facts.uart = UartPresence::Present;
    facts.owner = "root";
    facts.groupId = 20;
    facts.group = "dialout";
    facts.mode = 0660;
    return facts;
}

// The same device reached through a COM1 link in the working directory.
PortFacts linked(const std::string& target, const std::string& device) {
    // An empty target means that the entry is itself the file and no link, as for the plain file
    // below. An empty device means that the link ends nowhere, as for a dangling link or a loop.
    PortFacts facts = working();
    facts.path = "COM1";
    facts.origin = platform::PortOrigin::LocalEntry;
    facts.linkTarget = target;
    facts.device = device;
    // A pseudo-terminal or USB adapter has no word from the kernel on a UART. Unknown must not
    // count against the port: the linked cases below still read "present".
    facts.uart = UartPresence::Unknown;
    return facts;
}

// Neither group flag is set, so the user counts as outside the group unless a test says otherwise.
// The owner stays root from working().
PortFacts denied(const std::string& group, mode_t mode) {
    PortFacts facts = working();
    facts.accessError = EACCES;
    facts.group = group;
    facts.mode = mode;
    return facts;
}

// Each line gets its line end, the last one too, so texts joined here can be put one after another
// and compared with the whole text of reportPorts.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Each case compares the complete text, so a line that is added, dropped or moved fails as surely
// as a wrong word.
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
        "  verdict: usable\n";

    struct Case {
        const char* situation;
        PortFacts facts;
        std::string text;
    };
    // The facts are copied into the list, so a variable may be changed and used for a later case
    // without touching an earlier one, as outOfDescriptors is.
    std::vector<Case> cases;
    cases.push_back({"a built-in port that works", working(), DefaultHeading + UsableDevice});
    // When nothing is there, the report goes from the device line straight to the verdict: access
    // and holders have no meaning without a device.
    PortFacts missing = working();
    missing.device.clear();
    missing.kind = PortKind::Missing;
    missing.lookError = ENOENT;
    cases.push_back({"no such device", missing,
                     DefaultHeading + "  device:  missing\n"
                                      "  verdict: not usable: it does not exist\n"});
    // The heading names the option by the port's number, --com1 for port 1, instead of speaking of
    // an entry in the directory.
    PortFacts given = working();
    given.path = given.device = "/dev/ttyUSB0";
    given.origin = platform::PortOrigin::Option;
    cases.push_back({"a device given on the command line", given,
                     "COM1: opens /dev/ttyUSB0 (given by --com1)\n" + UsableDevice});
    // The kind is still Terminal and access is allowed, yet the missing UART decides: the node
    // exists, but nothing behind it can send. Access and holders are left out here as well.
    PortFacts noUart = working();
    noUart.uart = UartPresence::Missing;
    cases.push_back({"a node without a UART", noUart,
                     DefaultHeading +
                         "  device:  a name only: the kernel found no UART behind /dev/ttyS0\n"
                         "  verdict: not usable: the kernel found no UART behind it\n"});
    // Target and device differ, so the link line names both. The target is the by-id name already,
    // and a separate by-id line would say the same again.
    PortFacts byIdLink = linked(ByIdName, "/dev/ttyUSB0");
    byIdLink.byIdName = ByIdName;
    cases.push_back({"a link to the adapter's by-id name", byIdLink,
                     LinkHeading + "  link:    leads to " + ByIdName + ", which is /dev/ttyUSB0\n" +
                         UsableDevice});
    // Target and device are equal here, so ", which is" falls away. The link uses a name that can
    // change when adapters are plugged in anew, and the by-id line offers the lasting one.
    PortFacts directLink = linked("/dev/ttyUSB0", "/dev/ttyUSB0");
    directLink.byIdName = ByIdName;
    cases.push_back({"a link to the adapter's changing name", directLink,
                     LinkHeading +
                         "  link:    leads to /dev/ttyUSB0\n"
                         "  by-id:   " +
                         ByIdName + " (stays with the adapter)\n" + UsableDevice});
    // With no device to name, the link line itself says how the link ends, and the verdict repeats
    // the reason in its own words.
    PortFacts dangling = linked("/dev/ttyUSB3", "");
    dangling.kind = PortKind::Missing;
    dangling.lookError = ENOENT;
    cases.push_back({"a link to an adapter that is unplugged", dangling,
                     LinkHeading + "  link:    leads to /dev/ttyUSB3, which does not exist\n"
                                   "  device:  missing\n"
                                   "  verdict: not usable: it does not exist\n"});
    // The links exist but lead to no file, so the text speaks of the loop instead of saying that
    // the target does not exist.
    PortFacts loop = linked("COM1.old", "");
    loop.kind = PortKind::LinkLoop;
    loop.lookError = ELOOP;
    cases.push_back({"links that lead round in a loop", loop,
                     LinkHeading + "  link:    leads to COM1.old, which leads round in a loop\n"
                                   "  device:  missing: the links lead round in a loop\n"
                                   "  verdict: not usable: its links lead round in a loop\n"});
    // An empty target leaves out the link line, since COM1 is the file itself.
    PortFacts plainFile = linked("", "/home/op/COM1");
    plainFile.kind = PortKind::PlainFile;
    cases.push_back({"a plain file in the port's place", plainFile,
                     LinkHeading + "  device:  not a device: a plain file\n"
                                   "  verdict: not usable: it is a plain file, not a serial "
                                   "device\n"});
    // The directory is reached through a link, so the link line comes back; the verdict has the
    // same form as for a plain file, with the kind exchanged.
    PortFacts directory = linked("/home/op", "/home/op");
    directory.kind = PortKind::Directory;
    cases.push_back({"a link to a directory", directory,
                     LinkHeading + "  link:    leads to /home/op\n"
                                   "  device:  not a device: a directory\n"
                                   "  verdict: not usable: it is a directory, not a serial "
                                   "device\n"});
    PortFacts null = linked("/dev/null", "/dev/null");
    null.kind = PortKind::NotATerminal;
    // The number is shown as major and minor, here 1:3, for a device that the report can describe
    // no better.
    null.deviceNumber = makedev(1, 3);
    cases.push_back({"a device that is no terminal", null,
                     LinkHeading + "  link:    leads to /dev/null\n"
                                   "  device:  a device that is no terminal (1:3)\n"
                                   "  verdict: not usable: it is a device but no terminal, so "
                                   "no serial port\n"});
    // The kind stays Terminal and access is allowed, but ownTerminal comes first: a port opened
    // here would take the input and output of the program's own terminal.
    PortFacts own = linked("/dev/pts/4", "/dev/pts/4");
    own.ownTerminal = true;
    cases.push_back({"the terminal the program runs in", own,
                     LinkHeading + "  link:    leads to /dev/pts/4\n"
                                   "  device:  the terminal this program runs in\n"
                                   "  verdict: not usable: it is this terminal\n"});
    // Being the kernel's console is a warning and not an obstacle. It gets a line of its own
    // between device and access, and the verdict stays usable.
    PortFacts console = working();
    console.kernelConsole = "console=ttyS0";
    cases.push_back({"the kernel's console", console,
                     DefaultHeading +
                         "  device:  present\n"
                         "  console: the kernel's console (console=ttyS0): its messages go out "
                         "on this line\n"
                         "  access:  this user may read and write it\n"
                         "  held by: nobody\n"
                         "  verdict: usable\n"});
    // A program at the far end is the partner of the port and no rival for it. It is therefore
    // listed apart from the holders and leaves the verdict at usable.
    PortFacts simulated = linked("/dev/pts/7", "/dev/pts/7");
    simulated.users.farEnds = {{PortHolder::Lock::None, 300, "korvex-sim"}};
    cases.push_back({"a pseudo-terminal with the simulator at its far end", simulated,
                     LinkHeading + "  link:    leads to /dev/pts/7\n"
                                   "  device:  present\n"
                                   "  access:  this user may read and write it\n"
                                   "  held by: nobody\n"
                                   "  far end: korvex-sim (process 300), the other end of this "
                                   "pseudo-terminal\n"
                                   "  verdict: usable\n"});
    // Advice about groups and modes would not help with an error other than EACCES, so the
    // system's own words for it stand alone, once under access and once in the verdict.
    PortFacts otherError = working();
    otherError.accessError = EIO;
    cases.push_back({"a check that fails for another reason", otherError,
                     DefaultHeading + "  device:  present\n"
                                      "  access:  denied (Input/output error)\n"
                                      "  held by: nobody\n"
                                      "  verdict: not usable: this user may not open it "
                                      "(Input/output error)\n"});
    // A holder is given as lock, process number and name. The second one stands under the first
    // without repeating "held by:", and two holders turn the verdict into the plural. Access
    // remains allowed, for the mode of the device says nothing about who holds it.
    PortFacts held = working();
    held.users.holders = {{PortHolder::Lock::LockFile, 4242, "picocom"},
                          {PortHolder::Lock::None, 4300, "screen"}};
    cases.push_back({"a port two other programs hold, by a lock file and without a lock", held,
                     DefaultHeading + "  device:  present\n"
                                      "  access:  this user may read and write it\n"
                                      "  held by: picocom (process 4242), by its lock file\n"
                                      "           screen (process 4300), without a lock\n"
                                      "  verdict: not usable: other programs hold it\n"});
    // Process 0 and an empty name mean that the holder is not known. The text then says "a
    // program" and leaves out the number, but the port counts as held all the same.
    PortFacts heldByDeviceLock = working();
    heldByDeviceLock.users.holders = {{PortHolder::Lock::DeviceLock, 0, ""}};
    cases.push_back({"a port held by a lock on the device whose holder cannot be named",
                     heldByDeviceLock,
                     DefaultHeading + "  device:  present\n"
                                      "  access:  this user may read and write it\n"
                                      "  held by: a program, by a lock on the device\n"
                                      "  verdict: not usable: another program holds it\n"});
    // The role is put into both the device line and the verdict, so it has to be a phrase with its
    // article, such as "a virtual console".
    PortFacts console5 = linked("/dev/tty5", "/dev/tty5");
    console5.kind = PortKind::NotALine;
    console5.terminalRole = "a virtual console";
    cases.push_back({"a terminal that is no serial line", console5,
                     LinkHeading + "  link:    leads to /dev/tty5\n"
                                   "  device:  a terminal but no serial line: a virtual console\n"
                                   "  verdict: not usable: it is a virtual console, not a serial "
                                   "line\n"});
    // Finding nobody is weaker than knowing that nobody is there. The line says so, but with no
    // holder found the verdict remains usable.
    PortFacts hidden = working();
    hidden.users.othersHidden = true;
    cases.push_back({"a port whose other users' programs cannot be seen", hidden,
                     DefaultHeading + "  device:  present\n"
                                      "  access:  this user may read and write it\n"
                                      "  held by: none seen; programs of other users are hidden "
                                      "from this user\n"
                                      "  verdict: usable\n"});
    // The lock file is there but cannot be read, so no process can be named. Its existence alone
    // is enough to call the port held.
    PortFacts unreadable = working();
    unreadable.users.holders = {{PortHolder::Lock::HiddenLockFile, 0, ""}};
    cases.push_back({"a lock file this user may not read", unreadable,
                     DefaultHeading + "  device:  present\n"
                                      "  access:  this user may read and write it\n"
                                      "  held by: a program, by a lock file this user may not "
                                      "read\n"
                                      "  verdict: not usable: another program holds it\n"});
    // The look broke off with EMFILE after finding one program. That program is still listed, but
    // the verdict gives the incomplete look as its reason, since further holders may have been
    // missed.
    PortFacts outOfDescriptors = working();
    outOfDescriptors.users.lookError = EMFILE;
    outOfDescriptors.users.holders = {{PortHolder::Lock::None, 300, "korvex-sim"}};
    cases.push_back({"a look for holders that ran out of descriptors", outOfDescriptors,
                     DefaultHeading + "  device:  present\n"
                                      "  access:  this user may read and write it\n"
                                      "  held by: korvex-sim (process 300), without a lock\n"
                                      "  verdict: not usable: who else uses it could not be "
                                      "looked for (Too many open files)\n"});
    // With the holder gone the same error must not lead to "nobody": the line says "not known",
    // and the verdict is the same as before.
    outOfDescriptors.users.holders.clear();
    cases.push_back({"the same look with no holder found", outOfDescriptors,
                     DefaultHeading + "  device:  present\n"
                                      "  access:  this user may read and write it\n"
                                      "  held by: not known: the look ran out of descriptors "
                                      "(Too many open files)\n"
                                      "  verdict: not usable: who else uses it could not be "
                                      "looked for (Too many open files)\n"});
    // A link's target and a program's name can hold any control bytes, and a terminal would obey
    // them. They are written as hexadecimal numbers in brackets, \x1b as [1B] and \x07 as [7], and
    // the printable characters around them stay as they are.
    PortFacts planted = linked("/tmp/\x1b]52;c;cm0gLXJmIH4=\x07", "/dev/pts/7");
    planted.users.holders = {{PortHolder::Lock::None, 5155, "\x1b]0;PWNED\x07\x1b[2J"}};
    cases.push_back({"a link and a holder's name with control bytes in them", planted,
                     LinkHeading + "  link:    leads to /tmp/[1B]]52;c;cm0gLXJmIH4=[7], which is "
                                   "/dev/pts/7\n"
                                   "  device:  present\n"
                                   "  access:  this user may read and write it\n"
                                   "  held by: [1B]]0;PWNED[7][1B][2J (process 5155), without a "
                                   "lock\n"
                                   "  verdict: not usable: another program holds it\n"});

    for (const Case& c : cases) {
        // The situation is printed with a failure, since the two texts alone do not say which case
        // they belong to.
        EXPECT_EQ(joined(platform::describePort(c.facts)), c.text) << c.situation;
    }
}

// Group, mode and the two membership flags decide which advice follows a denial by EACCES. The
// other lines are the same for each case, so the table holds nothing but the explanation.
TEST(PortReport, SaysWhyAccessIsDeniedAndWhatToDo) {
    struct Case {
        const char* situation;
        PortFacts facts;
        std::vector<std::string> explanation;  // below "denied (Permission denied)"
    };
    // The user is listed in the group, but inGroupNow is still false: the running session has the
    // groups it was given at login. Joining again would change nothing, so the advice is to log in
    // again.
    PortFacts notYet = denied("dialout", 0660);
    notYet.listedInGroup = true;
    // Mode 0600 has no bits for the group, so membership cannot help and the report must not
    // suggest joining.
    PortFacts ownerOnly = denied("root", 0600);
    ownerOnly.listedInGroup = true;  // the mode, not the group, is what keeps the user out
    // Group and mode both speak for the user here, so the cause lies elsewhere. The report says
    // that much and offers no remedy.
    PortFacts inGroup = denied("dialout", 0660);
    inGroup.inGroupNow = inGroup.listedInGroup = true;
    // The order of the questions can be read from the cases: first whether the mode lets the group
    // in, then whether the group counts now, then whether the user is listed. A group other than
    // dialout adds a remark on what is usual and is put into the command in its place.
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
        // Eleven spaces, the width of "  access:  ", put the explanation under the word "denied".
        for (const std::string& line : c.explanation) expected += "           " + line + "\n";
        expected +=
            "  held by: nobody\n"
            "  verdict: not usable: this user may not open it (Permission denied)\n";
        EXPECT_EQ(joined(platform::describePort(c.facts)), expected) << c.situation;
    }
}

// The status is for scripts: one usable port is enough for 0. The expected texts are built with
// describePort, so this test fixes the order of the parts and leaves the wording of each port to
// the tests above.
TEST(PortReport, ExitsWithOneOnlyWhenNeitherPortCanBeUsed) {
    PortFacts usable = working();
    PortFacts unusable = denied("dialout", 0660);
    // working() makes port 1; without the change both reports would speak of COM1.
    unusable.portNumber = 2;
    // An empty list of devices still gets a line, which names what was looked for.
    const std::string NoDevices =
        "Serial devices on this machine: none (no ttyS name with a UART behind it, no ttyUSB or "
        "ttyACM adapter)\n";

    // The second port is denied and its report says so, but the first one works, so the status
    // stays 0 and no closing sentence about the ports appears.
    platform::PortsReport one = platform::reportPorts({usable, unusable}, {});
    EXPECT_EQ(one.exitStatus, 0);
    EXPECT_EQ(one.text, joined(platform::describePort(usable)) +
                            joined(platform::describePort(unusable)) + NoDevices);

    // Now both ports fail, for different reasons. That adds "No port can be used." between the
    // ports and the devices and sets the status to 1.
    PortFacts missing = working();
    missing.kind = PortKind::Missing;
    platform::PortsReport none = platform::reportPorts({missing, unusable}, {});
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_EQ(none.text, joined(platform::describePort(missing)) +
                             joined(platform::describePort(unusable)) + "No port can be used.\n" +
                             NoDevices);
}

// The number in the suggested option is the point here: a device that a port opens keeps that
// port's number, and another device goes with a port that cannot be used.
TEST(PortReport, ListsEachSerialDeviceWithTheOptionThatWouldUseIt) {
    PortFacts com1 = working();  // opens /dev/ttyS0
    PortFacts com2 = working();
    // COM2 leads to a device that does not exist, which makes it the port to give away in the
    // first list.
    com2.portNumber = 2;
    com2.path = "/dev/ttyS1";
    com2.device.clear();
    com2.kind = PortKind::Missing;
    com2.lookError = ENOENT;

    // The entry is filled in by position: name, device, by-id names, maker, model and console.
    // Without maker and model the text falls back on the kind of device, "a UART" for this one.
    platform::SerialDeviceEntry uart{"ttyS0", "/dev/ttyS0", {}, "", "", "console=ttyS0"};
    // This adapter has a by-id name, and the option offers that instead of /dev/ttyUSB0, because
    // it still fits after the adapter is plugged in elsewhere.
    platform::SerialDeviceEntry adapter{
        "ttyUSB0", "/dev/ttyUSB0",    {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"},
        "FTDI",    "FT232R USB UART", ""};
    // With neither maker, model nor by-id name, both the description and the option have to make
    // do with what the device's own name tells.
    platform::SerialDeviceEntry unnamed{"ttyACM0", "/dev/ttyACM0", {}, "", "", ""};
    // COM1 opens /dev/ttyS0 and so keeps it. The other two are opened by no port and are both
    // offered to COM2; they are alternatives, not a pair to be used together.
    EXPECT_EQ(joined(platform::describeDevices({uart, adapter, unnamed}, {com1, com2})),
              "Serial devices on this machine:\n"
              "  /dev/ttyS0: a UART; the kernel's console (console=ttyS0); COM1: opens it now\n"
              "    --com1 /dev/ttyS0\n"
              "  /dev/ttyUSB0: FTDI FT232R USB UART\n"
              "    --com2 /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0\n"
              "  /dev/ttyACM0: a USB modem or serial adapter\n"
              "    --com2 /dev/ttyACM0\n")
        << "a device that no port opens goes with the port that cannot be used";

    // The roles are exchanged: COM2 now opens the adapter and COM1 has no device. The adapter's
    // option is still --com2, this time because COM2 opens it, and the modem moves to --com1.
    com2.path = com2.device = "/dev/ttyUSB0";
    com2.kind = PortKind::Terminal;
    com1.kind = PortKind::Missing;
    EXPECT_EQ(joined(platform::describeDevices({adapter, unnamed}, {com1, com2})),
              "Serial devices on this machine:\n"
              "  /dev/ttyUSB0: FTDI FT232R USB UART; COM2: opens it now\n"
              "    --com2 /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0\n"
              "  /dev/ttyACM0: a USB modem or serial adapter\n"
              "    --com1 /dev/ttyACM0\n")
        << "a port whose device is not there needs one";

    com1.kind = PortKind::Terminal;  // /dev/ttyS0, usable and listed
    // Both ports now open a listed device, so neither lacks one. COM2 is held by another program,
    // and that makes it the port to be offered the free device.
    com2.users.holders = {{PortHolder::Lock::LockFile, 4242, "picocom"}};
    // The text for the first two devices is the beginning of the text for three, so cutting off
    // its length leaves the last entry alone. This holds as long as adding a device at the end
    // changes nothing in the entries before it.
    EXPECT_EQ(joined(platform::describeDevices({uart, adapter, unnamed}, {com1, com2}))
                  .substr(joined(platform::describeDevices({uart, adapter}, {com1, com2})).size()),
              "  /dev/ttyACM0: a USB modem or serial adapter\n"
              "    --com2 /dev/ttyACM0\n")
        << "both ports on devices of the list: the one that cannot be used";
}

}  // namespace
