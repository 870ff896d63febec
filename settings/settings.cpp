/*
 * Supplies the default settings and looks up the colour in use for a role.
 */
#include "settings/settings.h"

#include "core/system.h"

namespace settings {

Settings defaultSettings() {
    // A new Settings already holds these same values through its member initialisers, so a changed
    // default has to be changed in both places.
    Settings defaults;
    defaults.colors[CommandLineHilite] = 4;       // red
    defaults.colors[CommandLineText] = 8;         // dark grey
    defaults.colors[CommandLineBackground] = 15;  // bright white
    defaults.colors[Foreground] = 7;              // light grey
    defaults.colors[Background] = 1;              // blue
    defaults.colors[WindowText] = 8;
    defaults.colors[WindowBackground] = 7;
    defaults.colors[VerticalBar] = 7;
    defaults.colors[PromptLineText] = 0;  // black
    defaults.colors[PromptLineBackground] = 7;
    defaults.colors[Border] = 1;
    defaults.portName = "COM2:";
    defaults.baudText = "1200";
    defaults.dividerColumn = 51;
    return defaults;
}

int colorOf(const System& system, ColorRole role) {
    // Read from the palette, so an edited colour appears here only after applyColors.
    return system.palette.inUse[role];
}

}  // namespace settings
