#include "base/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace lumo::base;

// The system's zone converts UTC to the local time the clock reports, daylight saving
// included (a POSIX zone rule, so no zone database is needed).
TEST(Clock, SystemClockLocalTimeFromUtc)
{
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    SystemClock clock;
    const std::int64_t winterUtcMs = 1711846799'000; // 2024-03-31 00:59:59 UTC
    EXPECT_EQ(clock.localMsFromUtcMs(winterUtcMs), winterUtcMs + 3'600'000);
    EXPECT_EQ(clock.localMsFromUtcMs(winterUtcMs + 1000), winterUtcMs + 1000 + 7'200'000);
    const std::int64_t local = clock.localTimeMs();
    const std::int64_t fromUtc = clock.localMsFromUtcMs(clock.utcTimeUs() / 1000);
    EXPECT_LE(fromUtc - local, 100);
    EXPECT_GE(fromUtc - local, 0);
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}
