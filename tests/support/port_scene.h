// A port for the tests of holding it and of who uses it: a pseudo-terminal's slave linked
// as COM2 in a fresh directory with a lock directory of its own. Each way another process
// may stand on the port is set up here once, for both kinds of test.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"
#include "tests/support/port_holders.h"

namespace support {

// The scene. The lock directories list a missing one first, then the scene's own.
struct PortScene {
    PortScene();

    // The lock file's name: the device COM2 leads to, below /dev, its slashes as underscores.
    std::string lockFileName() const { return "lock/LCK.." + ptsName(); }
    std::string lockFile() const { return directory.path() + "/" + lockFileName(); }
    // The lock file's content; empty when there is none.
    std::string lockFileText() const { return directory.read(lockFileName()); }
    void writeLockFile(const std::string& text) const { directory.write(lockFileName(), text); }
    // "pts_5" for /dev/pts/5.
    std::string ptsName() const;

    TempDirectory directory;
    const std::string lockDirectory = directory.path() + "/lock";
    const std::vector<std::string> directories = {directory.path() + "/missing", lockDirectory};
    PseudoTerminal line;
};

// What stands on the port besides this process.
enum class Standing {
    Nobody,                  // another program runs, with nothing of the line
    LockFileByBaseName,      // its lock file under the device's base name ("5")
    LockFileByLinkName,      // its lock file under the link's name (COM2), the device open
    DeviceLock,              // its flock() on the device
    OpenOnly,                // the device open, no lock
    Exclusive,               // the device opened with TIOCEXCL alone
    FarEnd,                  // the pseudo-terminal's master, the slave open beside it
    LockFile,                // its lock file under the port's own name
    LockFileOfZombie,        // the lock file of a process ended and not yet collected
    LockFileOfEndedProcess,  // the lock file of a process ended and collected
    LockFileOfNoProcess,     // a lock file that names no process
};

// The standing in words, for a test's messages.
const char* standingText(Standing standing);

// The processes a standing keeps alive: another program, or one that has ended.
struct Others {
    std::unique_ptr<OtherProgram> program;
    std::unique_ptr<Zombie> zombie;
};

// Sets the standing up on the scene. Returns the process id of the holder or of the far
// end, 0 when none stands there.
pid_t standOn(const PortScene& scene, Standing standing, Others& others);

// In a child that is about to look at the port: lowers the limit of descriptors to 64 and
// takes all of them but `free`, so that the look runs out part way. False when the limit
// cannot be lowered.
bool keepOnlyDescriptors(int free);

}  // namespace support
