// The settings' records: the Settings record with its colour roles, the colours in use,
// the open settings file and the colour editor's place. Plain data; the operations are in
// settings/settings.h, settings_file.h and color_editor.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/file_handle.h"

namespace settings {

// In settings-file order: role k is stored in record k + 1.
enum ColorRole : int {
    CommandLineHilite,
    CommandLineText,
    CommandLineBackground,
    Foreground,
    Background,
    WindowText,
    WindowBackground,
    VerticalBar,
    PromptLineText,
    PromptLineBackground,
    Border,
    ColorRoleCount
};

struct Settings {
    std::array<std::int16_t, ColorRoleCount> colors{};
    std::string portName;  // "COM1:" or "COM2:"
    std::string baudText;  // "300" ... "9600"
    std::int16_t dividerColumn = 0;
};

// The colours every drawing uses; applyColors copies them from Settings.
struct Palette {
    std::array<std::int16_t, ColorRoleCount> inUse{};
};

struct SettingsFile {
    platform::FileHandle file;
    bool readOnly = false;
};

struct EditorState {
    int selectedRole = 0;       // the ColorRole under the pointer; kept across visits
    int editorStartColumn = 0;  // dividerColumn when the editor was entered
};

}  // namespace settings
