#include "app/Clock.h"
#include "app/Startup.h"

#include <gtest/gtest.h>

using namespace lumo::app;

TEST(Startup, DensityOption)
{
    struct Case {
        std::vector<std::string> args;
        std::string text;
        int density;
        bool scale;
    };
    const Case cases[] = {
        {{}, "", 96, true},
        {{"-d", "120"}, "120", 120, true},
        {{"--DPI=144"}, "144", 144, true},
        {{"-d", "120", "--DPI=144"}, "120", 120, true},
        {{"--DPI=144", "-d", "120"}, "120", 120, true},
        {{"-d", "47"}, "47", 96, true},
        {{"-d", "48"}, "48", 48, true},
        {{"-d", "600"}, "600", 600, true},
        {{"-d", "601"}, "601", 96, true},
        {{"-d", "abc"}, "abc", 96, true},
        {{"-d", "12x"}, "12x", 96, true},
        {{"-d", "noset"}, "noset", 96, false},
        {{"--DPI=noset"}, "noset", 96, false},
        {{"--DPI=NOSET"}, "NOSET", 96, true},
        {{"-d"}, "", 96, true},
        {{"--simulate", "--DPI=200"}, "200", 200, true},
    };
    for (const auto& c : cases) {
        const auto text = readDensityOption(c.args);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(densityFromOption(text), c.density) << c.text;
        EXPECT_EQ(scalingRequested(text), c.scale) << c.text;
    }
}

TEST(Startup, ScalingArithmetic)
{
    EXPECT_EQ(MulDiv(1020, 96, 120), 816);
    EXPECT_EQ(MulDiv(5, 3, 2), 8);    // 7.5 rounds away from zero
    EXPECT_EQ(MulDiv(-5, 3, 2), -8);
    EXPECT_EQ(MulDiv(7, 1, 0), -1);
    EXPECT_EQ(MulDiv(2'000'000'000, 3, 3), 2'000'000'000); // no 32-bit overflow
    auto g = scaleGeometry({10, 20, 1020, 644}, 96, 96, 120);
    EXPECT_EQ(g.left, 8);
    EXPECT_EQ(g.top, 16);
    EXPECT_EQ(g.width, 816);
    EXPECT_EQ(g.height, 515);
    auto same = scaleGeometry({10, 20, 1020, 644}, 144, 120, 96);
    EXPECT_EQ(same.width, 1530);
    EXPECT_EQ(same.height, 805);
}

TEST(Startup, VersionAndBuildDate)
{
    EXPECT_EQ(formatFileVersion({"4", "1", "3", "0"}), "4.1.3.0");
    EXPECT_EQ(formatFileVersion({"4", "1", "3", ""}), "No build information available");
    EXPECT_EQ(formatFileVersion({}), "No build information available");
    EXPECT_NE(FileVersionText(), "No build information available");
    auto d = parseBuildDate(kBuildDate);
    EXPECT_EQ(d.year, 2021);
    EXPECT_EQ(d.month, 4);
    EXPECT_EQ(d.day, 13);
}

TEST(Clock, BusyWaitOnCounterAndTickFallback)
{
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
    auto epoch = splitLocalMs(-1);
    EXPECT_EQ(epoch.year, 1969);
    EXPECT_EQ(epoch.millisecond, 999);
}
