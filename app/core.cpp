#include "app/core.h"

#include <new>
#include <string>

#include "app/main_menu.h"
#include "core/error_codes.h"
#include "core/errors.h"
#include "core/events.h"
#include "core/keyboard.h"
#include "core/system.h"
#include "screen/error_message.h"
#include "screen/help.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "serial/channel.h"
#include "serial/port_setup.h"
#include "settings/settings_file.h"

namespace app {

namespace {

inline constexpr std::string_view StartUpWaitText = " press any key to continue ..";
inline constexpr char RestartMark = '*';  // the console's own events in the session log

// The work that ran out of memory is abandoned and its memory freed by now, so the message
// can be shown. Whatever key answers it, the set-up runs again. Before the error handler
// is armed the report ends the program instead (a FatalError), and so does running out
// again while the message is shown.
void reportOutOfMemory(System& system) {
    try {
        screen::reportError(system, core::OutOfMemory, "out of memory");
    } catch (const core::Restart&) {
    }
}

// A restart begins as the first start did. No page is active until the menu's first
// pass, so F1 and F6 do nothing meanwhile and replies go to the shown page. A requested
// switch is dropped with all other work in progress. The pages are cleared, so what they
// held goes too: file mode starts as on a first visit with no file (no line is left to
// send that the page no longer shows), and typing and replies start again at the top.
void forgetAbandonedWork(System& system) {
    system.currentPage = 0;
    system.keyboard.switchRequested = false;
    system.keyboard.pendingSelection.clear();
    filemode::FileModeState& file = system.file;
    file.fileName.clear();
    file.currentLine.clear();
    file.lineNumber = 0;
    file.fileCursor = {};
    system.errors.lastFileError = 0;
    system.terminal.terminalCursor = {};
    system.receive.receiveCursor = {};
}

void preparePages(System& system) {
    for (int page : {screen::TerminalPage, screen::FilePage, screen::MenuPage}) {
        screen::selectPage(system, page);
        screen::workColors(system);
        screen::clearScreen(system);
        screen::moveCursor(system, 1, 1);
    }
}

// Waits for any key, Esc included; the key is not acted on.
void startUpWait(System& system) {
    screen::writeText(system, StartUpWaitText);
    core::waitForKey(system);
    screen::writeLine(system, "");
}

}  // namespace

int runProgram(System& system) {
    for (;;) {
        try {
            startUp(system);
            closeAllChannels(system);
            return 0;
        } catch (const core::Restart&) {
            // Everything in progress is abandoned; the set-up runs again.
        } catch (const std::bad_alloc&) {
            reportOutOfMemory(system);
        }
        if (platform::SessionLog* log = system.platform.sessionLog())
            log->writeLine(RestartMark, "restart");
    }
}

void startUp(System& system) {
    initialiseSystem(system);
    serial::setUpPort(system);
    serial::sendDateCommand(system);
    serial::sendTimeCommand(system);
    startUpWait(system);
    mainMenuLoop(system);
}

void initialiseSystem(System& system) {
    forgetAbandonedWork(system);
    system.console.reset();  // 80 x 25 colour text mode
    closeAllChannels(system);
    {
        screen::FailureContext context(system,
                                       std::string("loading ") + settings::SettingsFileName);
        settings::loadSettings(system);
    }
    settings::applyColors(system);
    settings::applyDividerColumn(system);
    {
        screen::FailureContext context(
            system,
            std::string("drawing the screen in the colours of ") + settings::SettingsFileName);
        preparePages(system);
    }
    system.errors.armed = true;
    bindHotKeys(system);
}

void bindHotKeys(System& system) {
    core::EventCore& events = system.events;
    events.helpKey.handler = screen::onHelpKey;
    events.switchKey.handler = core::onSwitchKey;
    core::setEventState(events.helpKey, core::EventState::On);
    core::setEventState(events.switchKey, core::EventState::On);
}

void closeAllChannels(System& system) {
    settings::closeSettingsFile(system);
    serial::closePort(system);
    system.file.downloadFile.close();
}

}  // namespace app
