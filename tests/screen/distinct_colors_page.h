// The set-up that the bar and divider tests share: every colour role in a colour of its
// own (so that a cell shows which role painted it), COM2 the port in use, all pages blank
// and the menu page printing in its work area at (9, 33).
#pragma once

#include <gtest/gtest.h>

#include "core/events.h"
#include "core/system.h"
#include "screen/console.h"
#include "screen/layout.h"
#include "tests/support/fake_platform.h"
#include "tests/support/screen_setup.h"

namespace screentest {

class DistinctColorsPage : public ::testing::Test {
protected:
    DistinctColorsPage() {
        support::useDistinctColors(system);
        system.port.comNumber = 2;
        support::preparePages(system, screen::MenuPage, 9, 33);
    }

    core::EventState receiveState() const { return system.events.receive[1].state; }
    const screen::ScreenCell& cell(int row, int column) const {
        return system.console.cell(row, column);
    }
    int colorOf(screen::ColorRole role) const { return screen::colorOf(system, role); }

    support::FakePlatform platform;
    System system{platform};
};

}  // namespace screentest
