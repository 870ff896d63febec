// Numbers in the forms the system writes them on the screen.
#include "screen/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Runs signedNumber and listNumber over the same values: a number that is not negative gets a
// blank in the sign's place, and the list form adds one blank after the digits.
TEST(NumberText, ABlankOrAMinusThenTheDigitsAndForListsATrailingBlank) {
    struct Case {
        int value;
        std::string signedForm;
        std::string listForm;
    };
    // INT_MIN is among the values because its magnitude does not fit an int.
    const std::vector<Case> cases = {{0, " 0", " 0 "},
                                     {5, " 5", " 5 "},
                                     {69, " 69", " 69 "},
                                     {-3, "-3", "-3 "},
                                     {32767, " 32767", " 32767 "},
                                     {INT_MIN, "-2147483648", "-2147483648 "}};
    for (const Case& c : cases) {
        EXPECT_EQ(screen::signedNumber(c.value), c.signedForm) << c.value;
        EXPECT_EQ(screen::listNumber(c.value), c.listForm) << c.value;
    }
}

}  // namespace
