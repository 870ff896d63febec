/*
 * Turns raw bytes into readable text, copying printable runs whole and bracketing other bytes as
 * hex.
 */
#include "serial/shown_bytes.h"

#include "screen/byte_runs.h"

namespace serial {

std::string hexDigits(unsigned code) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    // The body runs once even for 0, giving "0"; 27 gives "B", then "1" in front of it.
    do {
        text.insert(text.begin(), Digits[code % 16]);
        code /= 16;
    } while (code != 0);
    return text;
}

void appendShown(std::string& text, std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t printable =
            screen::leadingRunWithin<FirstShownAsItself, LastShownAsItself>(bytes);
        text.append(bytes.substr(0, printable));
        bytes.remove_prefix(printable);
        if (bytes.empty()) break;
        text.push_back('[');
        // Without the cast, a byte above 127 would turn negative where char is signed.
        text.append(hexDigits(static_cast<unsigned char>(bytes.front())));
        text.push_back(']');
        bytes.remove_prefix(1);
    }
}

}  // namespace serial
