// Text from outside the program (a process's name, a link's target, a device's name),
// made safe to print. Every byte outside 32-126 becomes its value in upper-case hex in
// brackets, without a leading zero ("[7]", "[1B]"), as the reply pane shows the
// controller's bytes. A name another user
// chose then cannot move the cursor, set a title or reach the reader's clipboard.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text, with every byte outside 32-126 shown in brackets as above.
std::string shownText(std::string_view text);

}  // namespace platform
