// The settings' records: Settings (with a colour for each screen colour role), the open
// settings file and the colour editor's state. Data only. The operations are in
// settings/settings_file.h and settings/color_editor.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/files/file_handle.h"
#include "platform/files/files.h"
#include "screen/screen_state.h"

namespace settings {

// A new record holds the defaults. A missing or short settings file gets them, and System
// starts with them.
struct Settings {
    std::array<std::int16_t, screen::ColorRoleCount> colors{
        4,   // CommandLineHilite: red
        8,   // CommandLineText: dark grey
        15,  // CommandLineBackground: bright white
        7,   // Foreground: light grey
        1,   // Background: blue
        8,   // WindowText
        7,   // WindowBackground
        7,   // VerticalBar
        0,   // PromptLineText: black
        7,   // PromptLineBackground
        1,   // Border
    };
    std::string portName = "COM2:";  // "COM1:" or "COM2:"
    std::string baudText = "1200";   // "300" ... "9600"
    std::int16_t dividerColumn = screen::DefaultDividerColumn;
};

struct SettingsFile {
    platform::FileHandle file;
    bool readOnly = false;
    platform::FileStatus writeRefusal;  // when readOnly: why writing was refused at the open
};

struct EditorState {
    int selectedRole = 0;       // the ColorRole under the pointer; kept across visits
    int editorStartColumn = 0;  // the divider's column when the editor was entered
};

}  // namespace settings
