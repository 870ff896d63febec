// Numbers as the system writes them on the screen: a blank in place of the sign of a
// number that is not negative (a minus sign otherwise), then the decimal digits.
#pragma once

#include <string>

namespace screen {

// " 69", "-3", " 0": the form of error numbers.
std::string signedNumber(int value);

// " 69 ", "-3 ": the form of list values and line numbers, with a trailing blank.
std::string listNumber(int value);

}  // namespace screen
