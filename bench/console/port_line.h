// The serial line of one benchmark run: a pseudo-terminal pair whose slave side the
// program under test opens as its port, through a link in the run's directory. The
// benchmark holds the master side and plays the controller on it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

class PortLine {
public:
    // Opens the pair and links the slave side as `directory`/`name`. Throws
    // std::runtime_error when it cannot.
    PortLine(const std::string& directory, const std::string& name);
    ~PortLine();
    PortLine(const PortLine&) = delete;
    PortLine& operator=(const PortLine&) = delete;

    int descriptor() const { return master_; }  // to poll: readable, writable
    const std::string& linkPath() const { return link_; }
    const std::string& devicePath() const { return device_; }  // the slave, /dev/pts/N

    // Writes as much of `bytes` as the line takes now, without waiting; the count taken.
    std::size_t send(std::string_view bytes);

    // Appends whatever the program has sent, without waiting; the count appended.
    std::size_t takeReceived(std::string& received);

    // The bytes sent to the program that it has not read yet.
    std::size_t unread() const;

private:
    int master_ = -1;
    int slave_ = -1;  // held open, so that the master never sees a hang-up between opens
    std::string device_;
    std::string link_;
};

}  // namespace bench
