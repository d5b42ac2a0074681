// The bounded wait for a window to go, on a clock the test drives. Portable.
#include <gtest/gtest.h>

#include <cstdint>

#include "launch/window_wait.h"

namespace sfx {
namespace {

TEST(WindowWait, EndsWhenTheWindowGoes) {
    uint32_t now = 1000;
    int polls = 0;
    const bool gone = WaitForWindowGone([&] { return now; },
                                        [&] { return ++polls < 3; }, [&] { now += 100; });
    EXPECT_TRUE(gone);
    EXPECT_EQ(polls, 3);
}

TEST(WindowWait, LimitHoldsAcrossTheTickWrap) {
    // Start just before the 32-bit tick counter wraps: the wait is still 5000 ms.
    for (uint32_t start : {0u, 0xFFFFFF00u, 0xFFFFFFFFu - 4999u, 0xFFFFFFFFu}) {
        uint32_t now = start;
        uint32_t waited = 0;
        const bool gone = WaitForWindowGone([&] { return now; }, [] { return true; },
                                            [&] { now += 7; waited += 7; });
        EXPECT_FALSE(gone);
        EXPECT_GE(waited, 4994u) << start;
        EXPECT_LT(waited, 5007u) << start;
    }
}

}  // namespace
}  // namespace sfx
