// The benchmark's figures over several runs: the median of a measure, the worst run of a
// check, and what was not measured.
#include "bench/console/results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double NotMeasured = std::numeric_limits<double>::quiet_NaN();

TEST(Results, TakeTheMedianOfAMeasureAndTheWorstRunOfACheck) {
    bench::Results results;
    const double latency[] = {0.3, NotMeasured, 0.1, 0.2, 0.9};
    const double exact[] = {1, 1, 0, 1, 1};
    for (int run = 0; run < 5; ++run) {
        results.add("korvex", {{"key_latency_median", latency[run], "ms"},
                               {"flood_screen_exact", exact[run], "bool"}});
    }
    results.add("picocom", {{"key_latency_median", 0.1, "ms"}, {"key_latency_median", 0.4, "ms"}});

    EXPECT_DOUBLE_EQ(results.value("korvex", "key_latency_median"), 0.25);  // of 4 measured
    EXPECT_DOUBLE_EQ(results.value("korvex", "flood_screen_exact"), 0);
    EXPECT_DOUBLE_EQ(results.value("picocom", "key_latency_median"), 0.25);
    EXPECT_TRUE(std::isnan(results.value("picocom", "flood_screen_exact")));
    EXPECT_TRUE(std::isnan(results.value("tio", "key_latency_median")));
    EXPECT_EQ(results.runs("korvex"), 5);
}

}  // namespace
