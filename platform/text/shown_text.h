// Text from outside the program (a process's name, a link's target, a device's name) made
// safe to print: every byte outside 32-126 becomes its value in upper-case hexadecimal in
// brackets, "[1B]", as the reply pane shows what the controller sends. A name that another
// user chose then cannot move the cursor, set a title or reach the clipboard of whoever
// reads it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string shownText(std::string_view text);

}  // namespace platform
