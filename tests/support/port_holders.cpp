/*
 * Forks children that hold a serial line the way other programs do, so that a test meets a real
 * second process. A child first closes inherited descriptors it is not meant to have, then opens
 * the slave by its path and takes the lock asked for. OtherProgram's child stays until the
 * destructor kills it, while Zombie's exits at once and is collected only by the destructor.
 */
#include "tests/support/port_holders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace support {

namespace {

// Leaves the child only its standard descriptors and `keep`: a real other program has
// nothing of this test's, the master of its pseudo-terminals least of all.
void closeAllBut(int keep, int alsoKeep) {
    const long last = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (last > 0 && last < 65536 ? last : 1024); ++fd) {
        if (fd != keep && fd != alsoKeep) close(fd);
    }
}

void hold(const std::string& device, Holding holding) {
    if (holding == Holding::Nothing) return;
    // Left open on purpose: the lock and the open device last as long as the child does.
    const int slave = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (holding == Holding::DeviceLock) flock(slave, LOCK_EX | LOCK_NB);
    if (holding == Holding::Exclusive) ioctl(slave, TIOCEXCL);
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return;
    }
    device_ = ptsname(master_);
}

PseudoTerminal::~PseudoTerminal() {
    if (master_ >= 0) close(master_);
}

int PseudoTerminal::openSlave() const {
    return open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
}

OtherProgram::OtherProgram(const PseudoTerminal& line, Holding holding) {
    start(line.device(), holding, holding == Holding::FarEnd ? line.master() : -1);
}

OtherProgram::OtherProgram(const std::string& device, Holding holding) {
    start(device, holding, -1);
}

void OtherProgram::start(const std::string& device, Holding holding, int master) {
    int ready[2];
    if (pipe(ready) != 0) ADD_FAILURE() << "pipe";
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_NAME, HolderName);
        // The pipe's write end must survive for the report below; a master of -1 matches no
        // descriptor.
        closeAllBut(ready[1], master);
        hold(device, holding);
        // Sent after hold(), so the parent's constructor goes on only when that is done.
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        for (;;) pause();
    }
    char byte = 0;
    (void)!read(ready[0], &byte, 1);
    close(ready[0]);
    close(ready[1]);
}

OtherProgram::~OtherProgram() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

Zombie::Zombie(const PseudoTerminal* line) {
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_NAME, OtherProgram::HolderName);
        closeAllBut(-1, -1);
        if (line != nullptr) hold(line->device(), Holding::DeviceLock);
        // _exit skips the exit handlers and stdio buffers copied from the parent; the lock goes
        // with the process.
        _exit(0);
    }
    // Waits for the end and leaves the child uncollected.
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOWAIT) != 0) ADD_FAILURE();
}

Zombie::~Zombie() {
    waitpid(pid_, nullptr, 0);
}

std::string lockFileNaming(pid_t pid) {
    char text[16];
    // Process 1234 gives six blanks, 1234 and the newline, 11 characters in all.
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
    return text;
}

}  // namespace support
