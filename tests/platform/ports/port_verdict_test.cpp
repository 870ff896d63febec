// The verdict of `korvex --ports` beside what the open really does, case for case: each
// path given with --com2 is judged as the report prints it, then opened, and the two must
// agree (usable and opened, or the same refusal with the same reason). Where the kernel
// itself can be asked without harm (a file, a link, a device that is no terminal), the
// errno the verdict gives is also the one a plain open and tcgetattr get.
#include "platform/ports/port_verdict.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/fault_codes.h"
#include "platform/ports/port_report.h"
#include "platform/serial/serial_device.h"
#include "tests/support/fake_platform.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/port_holders.h"

namespace {

namespace fs = std::filesystem;

using support::Holding;
using support::OtherProgram;
using support::PseudoTerminal;

// What a case sets up besides its files: other processes, this program's terminal, a
// lower user.
struct Scene {
    // Members are built before this body runs, so the temporary directory already exists. The
    // relative path counts on it being the working directory: sources() names the same place
    // through directory.path(), and the cases mix both ways of naming files.
    Scene() { fs::create_directories("lock"); }

    // Handed to the report and to the open alike, so both look for locks and device details in the
    // case's own directory and not in the machine's. The by-id and tty-class directories are named
    // here but not created; the UART case makes the second one itself.
    platform::PortFactsSources sources() const {
        platform::PortFactsSources stand;
        stand.byIdDirectory = directory.path() + "/by-id";
        stand.ttyClassDirectory = directory.path() + "/tty-class";
        stand.lockDirectories = {directory.path() + "/lock"};
        return stand;
    }
    // The name comes from the last part of the device path: for /dev/pts/7 the file is
    // lock/LCK..7.
    void writeLockFile(pid_t pid) const {
        directory.write("lock/LCK.." + fs::path(line.device()).filename().string(),
                        support::lockFileNaming(pid));
    }

    // Destruction runs from the bottom up: the other processes go first, then the line they were
    // started on, then the directory.
    support::TempDirectory directory;
    PseudoTerminal line;
    std::unique_ptr<OtherProgram> other;
    std::unique_ptr<support::Zombie> zombie;
    // Opened by a case's prepare step and closed at the end of the loop body, since Scene has no
    // destructor to do it. At -1 standard input stays as it is.
    int terminal = -1;  // when this program's standard input is to be the line
    bool ordinaryUser = false;
};

// The errno of the kernel's own open and tcgetattr of the path; 0 when both succeed.
int kernelsWord(const std::string& path) {
    // O_NOCTTY keeps a terminal from becoming this process's controlling one, and O_NONBLOCK keeps
    // the open from waiting for a carrier on a serial line.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    termios settings{};
    // The errno is saved before the close, which could overwrite it.
    int error = tcgetattr(fd, &settings) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// Standard input on another file for the life of the object.
class StandardInputOn {
public:
    explicit StandardInputOn(int fd) {
        // With a negative descriptor saved_ stays -1, and the destructor then has nothing to put
        // back.
        if (fd < 0) return;
        saved_ = dup(STDIN_FILENO);
        dup2(fd, STDIN_FILENO);
    }
    ~StandardInputOn() {
        if (saved_ < 0) return;
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    // A copy would restore standard input and close the same saved descriptor a second time.
    StandardInputOn(const StandardInputOn&) = delete;
    StandardInputOn& operator=(const StandardInputOn&) = delete;

private:
    int saved_ = -1;
};

struct Case {
    const char* label;
    // Runs once the case's Scene exists and before the paths are used. It may also set terminal or
    // ordinaryUser, which the loop reads afterwards.
    std::function<std::string(Scene&)> prepare;  // sets the case up; the path for --com2
    std::string verdict;                         // the report's verdict line, after "verdict: "
    int code;                                    // the open's error code; 0: it opens
    int osError;                                 // and its errno
    // Left false where the refusal rests on more than a plain open would notice: a port held by a
    // lock file is refused with EEXIST, yet the kernel knows nothing of such files.
    bool askTheKernel = false;                   // a plain open and tcgetattr tell the same
    bool machinesNode = false;                   // a node of the machine, skipped where missing
};

// The process starts when the returned function is called with a case's scene, not while the table
// is being built. The scene owns it, so it lasts through the report and the open.
std::function<std::string(Scene&)> held(Holding holding) {
    return [holding](Scene& scene) {
        scene.other = std::make_unique<OtherProgram>(scene.line, holding);
        return scene.line.device();
    };
}

std::string given(const char* path) {
    return path;
}

// Two comparisons are made per case: the open against the table, and the verdict against the open.
// A report and an open that went wrong in the same way would still fail against the table.
TEST(PortVerdict, TheReportsVerdictIsWhatTheOpenDoes) {
    const std::vector<Case> cases = {
        {"/dev/null", [](Scene&) { return given("/dev/null"); },
         "not usable: it is a device but no terminal, so no serial port", 68, ENOTTY, true},
        {"/dev/zero", [](Scene&) { return given("/dev/zero"); },
         "not usable: it is a device but no terminal, so no serial port", 68, ENOTTY, true},
        {"/dev/full", [](Scene&) { return given("/dev/full"); },
         "not usable: it is a device but no terminal, so no serial port", 68, ENOTTY, true},
        {"a plain file",
         [](Scene& scene) {
             scene.directory.write("plain", "MOVE 10\r");
             return given("plain");
         },
         "not usable: it is a plain file, not a serial device", 68, ENOTTY, true},
        {"a directory", [](Scene&) { return given("lock"); },
         "not usable: it is a directory, not a serial device", 68, EISDIR, true},
        {"a FIFO",
         [](Scene&) {
             mkfifo("fifo", 0600);
             return given("fifo");
         },
         "not usable: it is a FIFO, not a serial device", 68, ENOTTY, true},
        {"a missing path", [](Scene&) { return given("/dev/ttyUSB-unplugged"); },
         "not usable: it does not exist", 68, ENOENT, true},
        {"a path through a plain file",
         [](Scene& scene) {
             scene.directory.write("plain", "MOVE 10\r");
             // The wording is that of a missing path, but the errno differs: a plain file in the
             // middle of a path gives ENOTDIR, not ENOENT.
             return given("plain/COM2");
         },
         "not usable: it does not exist", 68, ENOTDIR, true},
        {"a virtual console", [](Scene&) { return given("/dev/tty5"); },
         "not usable: it is a virtual console, not a serial line", 68, ENODEV, false, true},
        {"the system console", [](Scene&) { return given("/dev/console"); },
         "not usable: it is the system console, not a serial line", 68, ENODEV, false, true},
        {"the multiplexer of pseudo-terminals", [](Scene&) { return given("/dev/ptmx"); },
         "not usable: it is the multiplexer of pseudo-terminals, not a serial line", 68, ENODEV,
         false, true},
        {"a dangling link",
         [](Scene&) {
             // The link itself exists; following it is what fails, hence ENOENT as for a path that
             // is missing outright.
             fs::create_symlink("/dev/ttyUSB-unplugged", "adapter");
             return given("adapter");
         },
         "not usable: it does not exist", 68, ENOENT, true},
        {"a link loop",
         [](Scene&) {
             // A symbolic link may be made before its target exists, so the first can already
             // point at the second.
             fs::create_symlink("loop-b", "loop-a");
             fs::create_symlink("loop-a", "loop-b");
             return given("loop-a");
         },
         "not usable: its links lead round in a loop", 68, ELOOP, true},
        {"a pseudo-terminal that works", [](Scene& scene) { return scene.line.device(); }, "usable",
         0, 0, true},
        {"a link to a pseudo-terminal that works",
         [](Scene& scene) {
             fs::create_symlink(scene.line.device(), "adapter");
             return given("adapter");
         },
         "usable", 0, 0},
        {"the terminal this program runs in",
         [](Scene& scene) {
             // The loop puts this descriptor on standard input, which makes the line the terminal
             // the program runs in. The refusal has a code of its own, 55 and not 68.
             scene.terminal = scene.line.openSlave();
             return scene.line.device();
         },
         "not usable: it is this terminal", 55, EBUSY},
        {"a serial port's name without a UART",
         [](Scene& scene) {
             // For /dev/pts/7 this is tty-class/7/type, below the directory that sources() names
             // as ttyClassDirectory.
             const fs::path type =
                 fs::path("tty-class") / fs::path(scene.line.device()).filename() / "type";
             fs::create_directories(type.parent_path());
             scene.directory.write(type.string(), "0\n");
             return scene.line.device();
         },
         "not usable: the kernel found no UART behind it", 68, EIO},
        {"a device this user may not open",
         [](Scene& scene) {
             // Mode 0600 alone would not stop root, who passes permission checks, so the case also
             // asks for a lower user.
             chmod(scene.line.device().c_str(), 0600);
             scene.ordinaryUser = true;
             return scene.line.device();
         },
         "not usable: this user may not open it (Permission denied)", 68, EACCES},
        {"held by another program's lock file",
         [](Scene& scene) {
             // The program must be running while the port is judged: a lock file naming one that
             // has ended does not hold the port, as the last case shows.
             scene.other = std::make_unique<OtherProgram>(scene.line, Holding::Nothing);
             scene.writeLockFile(scene.other->pid());
             return scene.line.device();
         },
         "not usable: another program holds it", 70, EEXIST},
        {"held by another program's lock on the device", held(Holding::DeviceLock),
         "not usable: another program holds it", 70, EWOULDBLOCK},
        {"held by another program without a lock", held(Holding::OpenOnly),
         "not usable: another program holds it", 70, EBUSY},
        {"held by another program that opened it exclusively", held(Holding::Exclusive),
         "not usable: another program holds it", 70, EBUSY},
        {"with another program at the far end of the pseudo-terminal", held(Holding::FarEnd),
         "usable", 0, 0},
        {"a lock file and a lock of a program that has ended and is not collected",
         [](Scene& scene) {
             // An ended process that is not yet collected still has its process number, so the
             // mere existence of the number must not count as a holder.
             scene.zombie = std::make_unique<support::Zombie>(&scene.line);
             scene.writeLockFile(scene.zombie->pid());
             return scene.line.device();
         },
         "usable", 0, 0},
    };
    for (const Case& c : cases) {
        Scene scene;
        // The first path is left empty, as the cases concern COM2. Preparing comes before the
        // lines below, which depend on what it set in the scene.
        const platform::PortPaths paths{"", c.prepare(scene)};
        if (c.machinesNode && access(paths.com2Path.c_str(), F_OK) != 0) continue;
        const platform::PortFactsSources sources = scene.sources();
        StandardInputOn input(scene.terminal);
        // Declared after the scene, so it is destroyed first and the scene's files and processes
        // are cleaned up after it.
        std::unique_ptr<support::OrdinaryUser> user;
        if (scene.ordinaryUser && geteuid() == 0) {
            user = std::make_unique<support::OrdinaryUser>();
            // Without the lower user the refusal could not come about, so the case is passed over.
            if (!user->active()) continue;
        }

        // Gathered before the open, so the verdict is a forecast and owes nothing to the open's
        // result.
        const platform::PortFacts facts = platform::gatherPortFacts(2, paths, sources);
        EXPECT_EQ(platform::describePort(facts).back(), "  verdict: " + c.verdict) << c.label;
        const platform::PortVerdict verdict = platform::judgePort(facts);

        platform::SerialSettings settings;
        settings.openTimeoutMs = 2000;
        std::unique_ptr<platform::TermiosSerialDevice> device;
        const platform::SerialStatus opened =
            platform::TermiosSerialDevice::open(settings, device, paths, sources);
        EXPECT_EQ(core::errorCodeOf(opened), c.code) << c.label;
        EXPECT_EQ(opened.osError, c.osError) << c.label;
        // A device is handed out exactly when the open succeeds; after a refusal the pointer stays
        // null.
        EXPECT_EQ(device != nullptr, opened.ok()) << c.label;
        EXPECT_EQ(verdict.usable(), opened.ok()) << c.label;
        EXPECT_EQ(verdict.status.fault, opened.fault) << c.label;
        EXPECT_EQ(verdict.status.osError, opened.osError) << c.label;
        // The port must be given back before the kernel is asked: while it is held exclusively, a
        // plain open by an ordinary user gets EBUSY instead of the expected 0.
        device.reset();
        if (c.askTheKernel) {
            EXPECT_EQ(kernelsWord(paths.com2Path), c.osError) << c.label;
        }
        // Standard input is a duplicate and stays open past this; it is put back when input goes
        // out of scope.
        if (scene.terminal >= 0) close(scene.terminal);
    }
}

// /dev/tty stands for the controlling terminal: in a session of its own a process has none,
// and the report, the open and the kernel all find nothing there.
TEST(PortVerdict, DevTtyWithoutAControllingTerminalIsMissingToTheReportAndTheOpen) {
    support::TempDirectory directory;
    // The child gives up its session without touching the test runner's. A failed expectation
    // there would not reach the parent, so it reports by exit status, and _exit skips the cleanup
    // that belongs to the parent.
    const pid_t child = fork();
    if (child == 0) {
        // setsid fails for the leader of a process group, which a freshly forked child is not.
        if (setsid() < 0) _exit(10);
        const platform::PortPaths paths{"", "/dev/tty"};
        const platform::PortFacts facts = platform::gatherPortFacts(2, paths);
        if (platform::describePort(facts).back() !=
            "  verdict: not usable: this program has no controlling terminal")
            _exit(11);
        std::unique_ptr<platform::TermiosSerialDevice> device;
        const platform::SerialStatus opened =
            platform::TermiosSerialDevice::open(platform::SerialSettings{}, device, paths);
        if (core::errorCodeOf(opened) != 68 || opened.osError != ENXIO) _exit(12);
        _exit(kernelsWord("/dev/tty") == ENXIO ? 0 : 13);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: no session of its own, 11: the report, 12: the open, 13: the kernel";
}

}  // namespace
