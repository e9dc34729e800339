/*
 * Checks busy waiting on the virtual clock, with and without a counter, and the splitting of local
 * milliseconds into calendar fields.
 */
#include "base/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace lumo::base;

TEST(Clock, BusyWaitOnCounterAndTickFallback)
{
    // Either way, a BusyWait of 500'000 must leave nowUs between 5000 and 5010, and a wait of zero
    // may move it by at most 5.
    for (bool counter : {true, false}) {
        VirtualClock clock(1);
        clock.setCounterAvailable(counter);
        BusyWait(clock, 500'000);
        EXPECT_GE(clock.nowUs(), 5'000) << counter;
        EXPECT_LE(clock.nowUs(), 5'010) << counter;
        const auto before = clock.nowUs();
        BusyWait(clock, 0);
        EXPECT_LE(clock.nowUs() - before, 5) << counter;
    }
}

TEST(Clock, SplitLocalTime)
{
    // 2026-12-14 09:05:03.042
    const std::int64_t ms = ((20'801LL * 24 + 9) * 3600 + 5 * 60 + 3) * 1000 + 42;
    auto t = splitLocalMs(ms);
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 14);
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.minute, 5);
    EXPECT_EQ(t.second, 3);
    EXPECT_EQ(t.millisecond, 42);
    // -1 must land one millisecond before the epoch, so negative values are floored rather than
    // truncated.
    auto epoch = splitLocalMs(-1);
    EXPECT_EQ(epoch.year, 1969);
    EXPECT_EQ(epoch.millisecond, 999);
}
