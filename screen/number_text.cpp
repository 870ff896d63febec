#include "screen/number_text.h"

namespace screen {

std::string signedNumber(int value) {
    // Widened first, so that the magnitude of the most negative int is representable.
    const long long wide = value;
    const unsigned long long magnitude = static_cast<unsigned long long>(wide < 0 ? -wide : wide);
    return (wide < 0 ? "-" : " ") + std::to_string(magnitude);
}

std::string listNumber(int value) {
    return signedNumber(value) + " ";
}

}  // namespace screen
