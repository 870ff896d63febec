/*
 * Makes bytes printable in one pass that alternates between copying a run of plain characters and
 * bracketing the single byte that ended it.
 */
#include "platform/text/shown_text.h"

#include <algorithm>

namespace platform {

std::string hexDigits(unsigned code) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    // Digits come lowest first, so each goes in front: 27 gives "B", then "1B". Testing at the end
    // lets 0 still yield a digit.
    do {
        text.insert(text.begin(), Digits[code % 16]);
        code /= 16;
    } while (code != 0);
    return text;
}

void appendShown(std::string& text, std::string_view bytes) {
    const auto shownAsItself = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= FirstShownAsItself && byte <= LastShownAsItself;
    };
    while (!bytes.empty()) {
        // Replies come by the megabyte and are nearly all plain text: a run goes in at once.
        const auto printable = static_cast<std::size_t>(
            std::find_if_not(bytes.begin(), bytes.end(), shownAsItself) - bytes.begin());
        text.append(bytes.substr(0, printable));
        bytes.remove_prefix(printable);
        if (bytes.empty()) break;
        text.push_back('[');
        // Unsigned first: a negative char such as 0x9B would otherwise widen to FFFFFF9B.
        text.append(hexDigits(static_cast<unsigned char>(bytes.front())));
        text.push_back(']');
        bytes.remove_prefix(1);
    }
}

std::string shownText(std::string_view text) {
    std::string shown;
    // Only a lower bound, as a bracketed byte grows to three or four characters.
    shown.reserve(text.size());
    appendShown(shown, text);
    return shown;
}

}  // namespace platform
