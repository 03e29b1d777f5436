#include "layout/KvValueScale.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
struct Case {
    int deviceLow, deviceHigh, logicalLow, logicalHigh;
    int in;
    bool toLogical;
    int expected;
};

class ValueScaleCase : public ::testing::TestWithParam<Case> {};

TEST_P(ValueScaleCase, ConvertsAndTruncatesTowardZero) {
    const Case& c = GetParam();
    KvValueScale<int, int> s;
    s.SetDeviceRange(c.deviceLow, c.deviceHigh);
    s.SetLogicalRange(c.logicalLow, c.logicalHigh);
    int out = c.toLogical ? s.DeviceToLogical(c.in) : s.LogicalToDevice(c.in);
    EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValueScaleCase,
    ::testing::Values(Case{0, 99, 0, 5000, 99, true, 5000},   // device end maps to logical end
                      Case{0, 99, 0, 5000, 50, true, 2525},   // trunc(5000 * 50 / 99)
                      Case{0, 99, 0, 5000, 5000, false, 99},  //
                      Case{0, 99, 0, 5000, 2500, false, 49},  //
                      Case{0, 99, 5000, 0, 0, true, 5000},    // reversed logical axis
                      Case{0, 10, 0, -5, 3, true, -1},        // -1.5 truncates to -1
                      Case{0, 99, 0, 5000, 198, true, 10000}, // extrapolates, no clamping
                      Case{7, 7, 42, 5000, 123, true, 42},    // degenerate device range
                      Case{3, 9, 8, 8, 77, false, 3}));       // degenerate logical range

TEST(ValueScale, ExtremeEndsDoNotOverflow) {
    KvValueScale<int, int> s;
    s.SetDeviceRange(-2000000000, 2000000000);
    s.SetLogicalRange(2000000000, -2000000000);
    EXPECT_EQ(s.DeviceToLogical(0), 0);
    EXPECT_EQ(s.DeviceToLogical(-2000000000), 2000000000);
    // Far beyond the logical range the result saturates at the ends of the type.
    KvValueScale<int, int> steep;
    steep.SetDeviceRange(0, 1);
    steep.SetLogicalRange(0, 2000000000);
    EXPECT_EQ(steep.DeviceToLogical(-16), std::numeric_limits<int>::min());
    EXPECT_EQ(steep.DeviceToLogical(16), std::numeric_limits<int>::max());
    EXPECT_EQ(steep.LogicalToDevice(2000000000), 1);
}

// A derived scale that supplies its own ranges is used by the conversions.
class FixedScale : public KvValueScale<int, int> {
public:
    int GetLogicalHigh() const override { return 100; }
};

TEST(ValueScale, ConversionsReadRangesThroughTheGetters) {
    FixedScale s;
    s.SetDeviceRange(0, 10);
    s.SetLogicalRange(0, 5000);
    EXPECT_EQ(s.DeviceToLogical(5), 50);
    int out = 0;
    EXPECT_TRUE(s.TryLogicalToDevice(50, out));
    EXPECT_EQ(out, 5);
}
} // namespace
