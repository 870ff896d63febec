// The leading run of bytes within a range, found a word at a time: every byte value at
// every place of the first words, so that a word holding one byte outside is never
// passed over and a word of bytes inside never stops the run.
#include "screen/byte_runs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <std::uint8_t Low, std::uint8_t High>
void expectEveryByteAtEveryPlace() {
    for (int value = 0; value <= 255; ++value) {
        const bool inside = value >= Low && value <= High;
        for (std::size_t place = 0; place < 20; ++place) {
            std::string text(24, static_cast<char>(Low));
            text[text.size() - 1] = static_cast<char>(High);
            text[place] = static_cast<char>(value);
            const std::size_t expected = inside ? text.size() : place;
            ASSERT_EQ((screen::leadingRunWithin<Low, High>(text)), expected)
                << "byte " << value << " at " << place;
        }
    }
}

TEST(ByteRuns, StopsAtTheFirstByteOutsideTheRangeWhereverItStands) {
    expectEveryByteAtEveryPlace<32, 126>();  // printable
    expectEveryByteAtEveryPlace<32, 255>();  // no upper bound
    expectEveryByteAtEveryPlace<0, 127>();   // no lower bound
    expectEveryByteAtEveryPlace<128, 255>();
}

TEST(ByteRuns, ShortAndEmptyTexts) {
    EXPECT_EQ((screen::leadingRunWithin<32, 126>("")), 0u);
    EXPECT_EQ((screen::leadingRunWithin<32, 126>("abc")), 3u);
    EXPECT_EQ((screen::leadingRunWithin<32, 126>("ab\rc")), 2u);
    // Two bad bytes in one word: the first counts.
    EXPECT_EQ((screen::leadingRunWithin<32, 126>(std::string("abc\x7f\x01xyz") + "0123456789")),
              3u);
}

}  // namespace
