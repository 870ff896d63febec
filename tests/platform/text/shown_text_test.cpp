/*
 * Checks that text for display keeps bytes 32 to 126 and turns the others into uppercase hex in
 * brackets, both as a returned string and appended to existing text.
 */
#include "platform/text/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

TEST(ShownText, KeepsThePrintableRangeAndBracketsEveryOtherByteWithoutLeadingZeros) {
    struct Case {
        std::string_view bytes;
        std::string shown;
    };
    // The sv suffix carries the length, so the \0 case holds one byte instead of ending at once.
    const Case cases[] = {
        {"", ""},
        {"OK\t"sv, "OK[9]"},
        {"\0"sv, "[0]"},
        {"\x1f \x7e\x7f"sv, "[1F] ~[7F]"},  // both edges of 32-126
        {"\x1b]0;X\x07"sv, "[1B]]0;X[7]"},
        {"\r\n"sv, "[D][A]"},
        {"\x80\xff"sv, "[80][FF]"},
        {"a\x10z"sv, "a[10]z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::shownText(c.bytes), c.shown) << c.shown;
        std::string appended = "> ";
        platform::appendShown(appended, c.bytes);
        EXPECT_EQ(appended, "> " + c.shown) << c.shown;
    }
}

}  // namespace
