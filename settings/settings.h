// The settings record: eleven screen colours, the serial port, the baud rate and the
// divider column, and the colours in use.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct System;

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
    std::string portName;   // "COM1:" or "COM2:"
    std::string baudText;   // "300" ... "9600"
    std::int16_t dividerColumn = 0;
};

Settings defaultSettings();

// The colours every drawing uses; applyColors copies them from Settings.
struct Palette {
    std::array<std::int16_t, ColorRoleCount> inUse{};
};

// The colour in use for a role.
int colorOf(const System& system, ColorRole role);

}  // namespace settings
