// A system ready for one of the two modes, as the main menu leaves it: set up in a
// directory of its own, the port open to the simulated controller, nothing on the wire.
#pragma once

#include <functional>
#include <string>

#include "core/system.h"
#include "tests/support/fake_platform.h"

namespace support {

struct ModeSession {
    ModeSession();

    // Opens COM2 to the simulated controller with the receive display attached, as a
    // confirmed port set-up leaves it (again after a restart); clears the wire.
    void openChannel();

    // Runs an activity until it returns (true) or the script is used up inside (false).
    bool run(const std::function<void(System&)>& activity);

    // A row of a page, trailing blanks removed.
    std::string row(int page, int number) const;

    TempDirectory directory;  // first: the settings file is created in it
    FakePlatform platform;
    System system{platform};
};

}  // namespace support
