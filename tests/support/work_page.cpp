/*
 * Sets up the settings, error handler and page that a test of an activity starts from.
 */
#include "tests/support/work_page.h"

#include "core/system.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "settings/settings_file.h"

namespace support {

void useDefaultsArmed(System& system) {
    // Replaces the whole settings object, dropping earlier changes, so the colours must be applied
    // afterwards.
    system.settings = settings::Settings{};
    settings::applyColors(system);
    system.errors.armed = true;
}

void showWorkPage(System& system, int page) {
    system.currentPage = page;
    screen::selectPage(system, page);
    screen::setScrollRegion(system, screen::workTop, screen::workBottom);
    screen::workColors(system);
}

}  // namespace support
