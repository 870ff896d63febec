// Lets a test see file permissions as an operator's program does. Root passes every
// permission check, so while an OrdinaryUser lives a root process acts as the unprivileged
// user "nobody" (effective ids only; they are given back on destruction). A process that
// is not root already is an ordinary user and nothing changes.
#pragma once

namespace support {

class OrdinaryUser {
public:
    // Also makes the current directory readable and searchable by others, so that the
    // lowered user can still work in it.
    OrdinaryUser();
    ~OrdinaryUser();
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    // False when the process could not change its identity (the test should skip).
    bool active() const { return active_; }

private:
    bool active_ = true;
    bool lowered_ = false;
    unsigned previousUser_ = 0;
    unsigned previousGroup_ = 0;
};

}  // namespace support
