// The simulator's end of the line: a pseudo-terminal whose slave is linked under a port
// name (COM1 or COM2) in the current directory.
//
// The simulator keeps a slave descriptor of its own open, so that the program at the
// other end may close and reopen the port as often as it likes without the master ever
// seeing a hang-up. Hanging up closes the master and that descriptor: the program then
// reads the end of the line.
#pragma once

#include <string>

namespace sim {

class PtyLine {
public:
    // Creates the pseudo-terminal (raw, so that no byte is mapped) and links it, replacing
    // a stale symbolic link of that name. Throws std::runtime_error when it cannot, and
    // when the name is taken by anything but a symbolic link.
    explicit PtyLine(std::string linkName);
    // Hangs up and removes the link (when it still points here).
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    int master() const { return master_; }
    bool isUp() const { return master_ >= 0; }
    const std::string& slavePath() const { return slavePath_; }
    const std::string& linkName() const { return linkName_; }

    // Bytes sent to the program that it has not read yet.
    int unreadBySlave() const;

    void hangUp();
    // A fresh pseudo-terminal under the same link.
    void reconnect();

private:
    void create();
    void link() const;
    void removeLinkIfOurs() const;

    std::string linkName_;
    std::string slavePath_;
    int master_ = -1;
    int heldSlave_ = -1;
};

}  // namespace sim
