/*
 * Closes the descriptor and marks the handle empty, so closing again does nothing.
 */
#include "platform/files/file_handle.h"

#include <unistd.h>

namespace platform {

// File descriptor 0 is valid, so only a negative value counts as empty.
void FileHandle::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Without this, the destructor would close the same number again, which may by then belong
        // to another file.
        fd_ = -1;
    }
}

}  // namespace platform
