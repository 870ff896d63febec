// Every state record of the system, gathered in one place. Each record belongs to one
// folder and is declared in that folder's records header (*_state.h), which holds plain
// data only; every operation takes the System it works on, so that a test starts from a
// fresh one. This header includes the records headers (and the platform's interface and
// the console model that they hold), never an operation's header: that is included only
// where the operation is called.
#pragma once

#include "core/core_state.h"
#include "filemode/file_mode_state.h"
#include "platform/platform.h"
#include "screen/console.h"
#include "screen/screen_state.h"
#include "serial/serial_state.h"
#include "settings/settings_state.h"
#include "terminal/terminal_state.h"

struct System {
    // Every record as it is new: the settings as the defaults.
    explicit System(platform::Platform& host);

    platform::Platform& platform;

    // app
    int currentPage = 0;  // the page of the active activity, 0 before the menu
    screen::CursorPosition menuCursor;

    // core
    core::KeyboardState keyboard;
    core::EventCore events;
    core::ErrorState errors;

    // screen
    screen::Console console;
    screen::Palette palette;
    screen::DividerState divider;
    screen::HelpState help;

    // settings
    settings::Settings settings;
    settings::SettingsFile settingsFile;
    settings::EditorState editor;

    // serial
    serial::Channel channel;
    serial::PortState port;
    serial::ReceiveState receive;
    serial::OpenReplyLine replyLine;

    // modes
    terminal::TerminalState terminal;
    filemode::FileModeState file;
};
