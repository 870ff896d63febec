// All the system's state records in one place. Each record belongs to one folder and is
// declared in its records header (*_state.h), which holds data only. Every operation takes
// the System it works on, so each test can start from a fresh one. This header includes
// only the records headers, the platform interface and the console model, never an
// operations header.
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
    // Every record starts new; the settings start as the defaults.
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
