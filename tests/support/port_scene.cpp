/*
 * Puts another process, or a lock file, on a serial port so that tests can see how the port is
 * then judged. The scene's constructor makes the lock directory and the COM2 link; standOn then
 * sets up one case on it, starting the process the case needs before writing a lock file with its
 * id. Those processes belong to the caller's Others and live until it lets them go.
 * keepOnlyDescriptors stands apart: it changes the calling process itself.
 */
#include "tests/support/port_scene.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

// The members are built before this body runs, so the temporary directory is already the current
// one and the bare name COM2 lands in it.
PortScene::PortScene() {
    EXPECT_EQ(mkdir(lockDirectory.c_str(), 0755), 0);
    EXPECT_EQ(symlink(line.device().c_str(), "COM2"), 0);
}

std::string PortScene::ptsName() const {
    return "pts_" + line.device().substr(line.device().rfind('/') + 1);
}

const char* standingText(Standing standing) {
    switch (standing) {
        case Standing::Nobody: return "nobody";
        case Standing::LockFileByBaseName: return "a lock file under the device's base name";
        case Standing::LockFileByLinkName:
            return "a lock file under the name of the link it was given, by a program on the "
                   "device";
        case Standing::DeviceLock: return "another program's flock";
        case Standing::OpenOnly: return "another program with the device open and no lock";
        case Standing::Exclusive: return "another program that opened it exclusively";
        case Standing::FarEnd:
            return "the far end of the pseudo-terminal, the slave open beside it";
        case Standing::LockFile: return "a lock file of a running program";
        case Standing::LockFileOfZombie:
            return "a lock file of a program that has ended and is not yet collected";
        case Standing::LockFileOfEndedProcess: return "a lock file of a program that has ended";
        case Standing::LockFileOfNoProcess: return "a lock file that names no process";
    }
    return "";
}

namespace {

// Storing the program in `others` keeps it running after the return; one stored there before is
// ended.
pid_t startProgram(const PortScene& scene, Holding holding, Others& others) {
    others.program = std::make_unique<OtherProgram>(scene.line, holding);
    return others.program->pid();
}

// Another program, with its lock file under `name` as it names the port.
pid_t lockFileAs(const PortScene& scene, const std::string& name, Holding holding, Others& others) {
    // The program starts first because the lock file's text is its process id.
    const pid_t pid = startProgram(scene, holding, others);
    scene.directory.write("lock/LCK.." + name, lockFileNaming(pid));
    return pid;
}

}  // namespace

pid_t standOn(const PortScene& scene, Standing standing, Others& others) {
    const std::string& device = scene.line.device();
    switch (standing) {
        case Standing::Nobody: startProgram(scene, Holding::Nothing, others); return 0;
        case Standing::LockFileByBaseName:
            return lockFileAs(scene, device.substr(device.rfind('/') + 1), Holding::Nothing,
                              others);
        case Standing::LockFileByLinkName:
            return lockFileAs(scene, "COM2", Holding::OpenOnly, others);
        case Standing::DeviceLock: return startProgram(scene, Holding::DeviceLock, others);
        case Standing::OpenOnly: return startProgram(scene, Holding::OpenOnly, others);
        case Standing::Exclusive: return startProgram(scene, Holding::Exclusive, others);
        case Standing::FarEnd: return startProgram(scene, Holding::FarEnd, others);
        case Standing::LockFile:
            return lockFileAs(scene, scene.ptsName(), Holding::Nothing, others);
        case Standing::LockFileOfZombie:
            others.zombie = std::make_unique<Zombie>(&scene.line);
            scene.writeLockFile(lockFileNaming(others.zombie->pid()));
            return 0;
        case Standing::LockFileOfEndedProcess: {
            // The child leaves by _exit, which skips the exit handlers it copied from the test
            // process. Once waitpid has collected it, its id no longer names a process, whereas a
            // zombie's still does.
            const pid_t pid = fork();
            if (pid == 0) _exit(0);
            waitpid(pid, nullptr, 0);
            scene.writeLockFile(lockFileNaming(pid));
            return 0;
        }
        case Standing::LockFileOfNoProcess: scene.writeLockFile("not a process id\n"); return 0;
    }
    return 0;
}

bool keepOnlyDescriptors(int free) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 64;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    std::vector<int> taken;
    // dup gives the lowest free number, so this fills every gap below 64. With 0, 1 and 2 open it
    // takes 3 to 63; `free` = 2 then gives back 63 and 62. The others stay open on return, since
    // the vector holds only numbers.
    for (int spare; (spare = dup(0)) >= 0;) taken.push_back(spare);
    for (int left = 0; left < free && !taken.empty(); ++left) {
        close(taken.back());
        taken.pop_back();
    }
    return true;
}

}  // namespace support
