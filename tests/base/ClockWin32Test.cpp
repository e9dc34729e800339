#include "base/Clock.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace lumo::base;

// The system's own zone rules convert UTC to the local time the clock reports, summer
// time included; a zone other than Central European time is not tried (the Windows
// tests run with TZ set to it, which Wine takes as the system's zone).
TEST(Clock, SystemClockLocalTimeFromUtcInTheSystemsZone)
{
    TIME_ZONE_INFORMATION zone{};
    ::GetTimeZoneInformation(&zone);
    if (zone.Bias != -60 || zone.DaylightBias != -60 || zone.DaylightDate.wMonth != 3)
        GTEST_SKIP() << "the system's zone is not Central European time";
    SystemClock clock;
    struct Case {
        std::int64_t utcMs;
        std::int64_t offsetMs;
    };
    const Case cases[] = {
        {1711846799'000, 3'600'000}, // 2024-03-31 00:59:59 UTC: 01:59:59 winter time
        {1711846800'000, 7'200'000}, // a second later: 03:00:00 summer time
        {1729990799'000, 7'200'000}, // 2024-10-27 00:59:59 UTC: 02:59:59 summer time
        {1729990800'000, 3'600'000}, // a second later: 02:00:00 winter time
        {1705312800'123, 3'600'000}, // 2024-01-15, milliseconds kept
    };
    for (const auto& c : cases)
        EXPECT_EQ(clock.localMsFromUtcMs(c.utcMs), c.utcMs + c.offsetMs) << c.utcMs;
    const std::int64_t local = clock.localTimeMs();
    const std::int64_t fromUtc = clock.localMsFromUtcMs(clock.utcTimeUs() / 1000);
    EXPECT_LE(fromUtc - local, 100);
    EXPECT_GE(fromUtc - local, 0);
}
