// Numbers as the screen shows them: a minus sign, or a blank if the number is not
// negative, then the decimal digits.
#pragma once

#include <string>

namespace screen {

// " 69", "-3", " 0": the form of error numbers.
std::string signedNumber(int value);

// " 69 ", "-3 ": the form of list values and line numbers, with a trailing blank.
std::string listNumber(int value);

}  // namespace screen
