// Every state record of the system, gathered in one place. Each record belongs to one
// folder; every operation takes the System it works on, so that a test starts from a
// fresh one.
#pragma once

#include "app/errors.h"
#include "app/events.h"
#include "app/keyboard.h"
#include "filemode/file_mode.h"
#include "platform/platform.h"
#include "screen/console.h"
#include "screen/divider.h"
#include "screen/help.h"
#include "screen/layout.h"
#include "serial/channel.h"
#include "serial/port_setup.h"
#include "serial/receive_display.h"
#include "settings/color_editor.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "terminal/terminal_mode.h"

struct System {
    explicit System(platform::Platform& host) : platform(host) {}

    platform::Platform& platform;

    // app
    int currentPage = 0;                 // the page of the active activity, 0 before the menu
    screen::CursorPosition menuCursor;
    app::KeyboardState keyboard;
    app::EventCore events;
    app::ErrorState errors;

    // screen
    screen::Console console;
    screen::DividerState divider;
    screen::HelpState help;

    // settings
    settings::Settings settings = settings::defaultSettings();
    settings::Palette palette;
    settings::SettingsFile settingsFile;
    settings::EditorState editor;

    // serial
    serial::Channel channel;
    serial::PortState port;
    serial::ReceiveState receive;

    // modes
    terminal::TerminalState terminal;
    filemode::FileModeState file;
};
