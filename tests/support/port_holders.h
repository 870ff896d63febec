// Other programs on a serial line, for the tests of who holds a port: a pseudo-terminal
// whose slave stands for the port, a child process that holds it in one of the ways real
// programs do, and a process that held it and has ended without being collected.
#pragma once

#include <sys/types.h>

#include <string>

namespace support {

// A pseudo-terminal: its master held by this process, its slave the device of a port.
class PseudoTerminal {
public:
    PseudoTerminal();  // a failure to make one is a test failure
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& device() const { return device_; }  // /dev/pts/N
    int master() const { return master_; }
    // A descriptor of the caller's own on the slave.
    int openSlave() const;

private:
    int master_ = -1;
    std::string device_;
};

// How another program holds a line.
enum class Holding {
    Nothing,     // it runs, and has nothing of the line open
    DeviceLock,  // the slave open with flock(), as terminal programs take
    OpenOnly,    // the slave open, no lock (GNU screen, a script)
    Exclusive,   // the slave open with TIOCEXCL and no other lock
    FarEnd,      // the master and the slave open, as the controller simulator holds them
};

// Another program: a child process named HolderName, with no descriptor of this process
// but what it is asked to hold, running until it is destroyed.
class OtherProgram {
public:
    static constexpr const char* HolderName = "port-holder";

    OtherProgram(const PseudoTerminal& line, Holding holding);
    // On a device by its path; any holding but FarEnd.
    OtherProgram(const std::string& device, Holding holding);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    pid_t pid() const { return pid_; }

private:
    void start(const std::string& device, Holding holding, int master);

    pid_t pid_ = -1;
};

// A process that has ended and is not yet collected (a zombie) for the life of this
// object; with a line, it held the slave open with flock() until it ended.
class Zombie {
public:
    explicit Zombie(const PseudoTerminal* line = nullptr);
    ~Zombie();
    Zombie(const Zombie&) = delete;
    Zombie& operator=(const Zombie&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// A lock file's text naming the process: ten characters, right-aligned, and a newline.
std::string lockFileNaming(pid_t pid);

}  // namespace support
