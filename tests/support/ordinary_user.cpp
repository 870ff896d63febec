#include "tests/support/ordinary_user.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support {

namespace {

void nobodyIds(uid_t& user, gid_t& group) {
    user = 65534;
    group = 65534;
    if (const passwd* entry = ::getpwnam("nobody")) {
        user = entry->pw_uid;
        group = entry->pw_gid;
    }
}

}  // namespace

OrdinaryUser::OrdinaryUser() {
    if (::geteuid() != 0) return;
    ::chmod(".", 0755);
    uid_t user = 0;
    gid_t group = 0;
    nobodyIds(user, group);
    previousUser_ = ::geteuid();
    previousGroup_ = ::getegid();
    if (::setegid(group) != 0) {
        active_ = false;
        return;
    }
    if (::seteuid(user) != 0) {
        if (::setegid(previousGroup_) != 0) {
        }  // still root: nothing more to undo
        active_ = false;
        return;
    }
    lowered_ = true;
}

OrdinaryUser::~OrdinaryUser() {
    if (!lowered_) return;
    // Back to root first: only root may take its group back.
    if (::seteuid(previousUser_) != 0) return;
    if (::setegid(previousGroup_) != 0) return;
}

}  // namespace support
