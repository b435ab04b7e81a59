#include "toolkit/Scaling.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace setup {
namespace {

TEST(ScaleLength, RoundsToNearestWithHalvesAwayFromZero) {
    struct Case {
        int value, dpi, scaled;
    };
    const Case cases[] = {
        {185, 96, 185},
        {534, 96, 534},
        {-12, 96, -12},  // the design density changes nothing
        {185, 120, 231},  // 231.25
        {185, 144, 278},  // 277.5: the half goes up
        {33, 144, 50},  // 49.5
        {-12, 120, -15},
        {-12, 144, -18},
        {-12, 192, -24},
        {-3, 144, -5},  // -4.5: the half goes away from zero, as for positive lengths
        {5, 120, 6},  // 6.25
        {7, 120, 9},  // 8.75
        {0, 192, 0},
        {1000000, 192, 2000000},  // no overflow on the way
        {INT32_MAX, 192, INT32_MAX},
        {INT32_MIN, 192, INT32_MIN},  // beyond int: stops at the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.dpi));
        EXPECT_EQ(ScaleLength(c.value, c.dpi), c.scaled);
    }
    EXPECT_EQ(ScaleLength(24, 96, 144), 16) << "between any two densities";
}

}  // namespace
}  // namespace setup
