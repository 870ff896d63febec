#include "platform/text/shown_text.h"

namespace platform {

std::string shownText(std::string_view text) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte <= 126) {
            shown += c;
        } else {
            // As the reply pane shows them: no leading zero (7 is [7], 27 is [1B]).
            shown += '[';
            if (byte >= 16) shown += Digits[byte >> 4];
            shown += Digits[byte & 0x0F];
            shown += ']';
        }
    }
    return shown;
}

}  // namespace platform
