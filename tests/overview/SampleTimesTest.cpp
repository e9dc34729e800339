// Points of messages read together get the spacing the configurator's time reports give
// them, live and from a capture.
#include "OverviewFixtures.h"

#include "base/Clock.h"
#include "bus/CaptureFile.h"
#include "overview/CaptureSeries.h"
#include "overview/SampleTimes.h"
#include "overview/SeriesStore.h"
#include "overview/TrafficRecorder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace lumo;
using namespace lumo::overview;
using overview::fixtures::Bytes;

namespace {

constexpr std::int64_t kT0 = 1'700'000'000'000;

Bytes value(int i) { return fixtures::message(bus::kindByte, 0x30, {1, static_cast<std::uint8_t>(i)}); }

std::vector<std::int64_t> relative(const Series& s)
{
    std::vector<std::int64_t> t;
    for (std::int64_t ms : s.timesMs)
        t.push_back(ms - kT0);
    return t;
}

TEST(SampleTimes, MessagesReadTogetherAreSpreadByTheTimeReports)
{
    struct Read {
        std::int64_t readMs; // after kT0
        std::int32_t hwDelta;
    };
    struct Case {
        const char* what;
        std::vector<Read> reads;
        std::vector<std::int64_t> times; // of the points, after kT0
    };
    const std::vector<Case> cases = {
        {"one pass: back from the newest", {{1000, -1}, {1001, 300}, {1001, 200}}, {501, 801, 1001}},
        {"no reports: as read", {{1000, -1}, {1002, -1}, {1004, 65535}}, {1000, 1002, 1004}},
        {"65535 is no report", {{1000, 40}, {1000, 65535}, {1001, 10}}, {991, 991, 1001}},
        // A report longer than the reads lie apart moves the earlier one; a shorter one
        // cannot put it after its own reading.
        {"never after its reading", {{1000, -1}, {1010, 3}}, {1000, 1010}},
        // Reads a tick apart are separate: the report does not reach across.
        {"separate passes", {{1000, -1}, {1050, 400}, {1051, 20}}, {1000, 1031, 1051}},
        // The pass before may have been read later than the spread puts this one's start.
        {"never back in time", {{1000, -1}, {1050, -1}, {1051, 500}}, {1000, 1000, 1051}},
        // A capture joined to an older one: the older times stay its own.
        {"clock set back", {{5000, -1}, {1000, -1}, {1001, 100}}, {5000, 901, 1001}},
    };
    for (const Case& c : cases) {
        const base::NameTables tables;
        SeriesStore store(tables);
        SampleTimes times(store);
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            const Bytes m = value(static_cast<int>(i));
            times.add(m.data(), m.size(), kT0 + c.reads[i].readMs, c.reads[i].hwDelta);
        }
        times.finish();
        ASSERT_EQ(store.series().size(), 1u) << c.what;
        EXPECT_EQ(relative(store.series()[0]), c.times) << c.what;
        EXPECT_EQ(times.points(), c.reads.size()) << c.what;
    }
}

TEST(SampleTimes, ALongReadIsReleasedAsItGoes)
{
    const base::NameTables tables;
    SeriesStore store(tables);
    SampleTimes times(store);
    // Traffic every 3 ms read as it comes: one endless read.
    for (int i = 0; i <= 1000; ++i) {
        const Bytes m = value(i);
        times.add(m.data(), m.size(), kT0 + 3 * i, 3);
    }
    const std::size_t released = store.series().empty() ? 0 : store.series()[0].size();
    EXPECT_GE(released, 1000u - SampleTimes::kMaxReadMs / 3 - 1);
    times.finish();
    EXPECT_EQ(store.series()[0].timesMs.back(), kT0 + 3000);
    EXPECT_EQ(store.series()[0].timesMs.front(), kT0);
}

// The receive loop hands a pass's messages on one after the other at one PC time.
TEST(SampleTimes, LivePointsGetTheirHardwareTimes)
{
    base::VirtualClock clock(0);
    clock.setLocalBaseMs(kT0);
    const base::NameTables tables;
    SeriesStore store(tables);
    TrafficRecorder recorder(clock, nullptr, &store);
    const Bytes a = value(1), b = value(2), c = value(3);
    recorder.LogBusMessage(a.data(), a.size(), -1);
    recorder.LogBusMessage(b.data(), b.size(), 120);
    recorder.LogBusMessage(c.data(), c.size(), 30);
    recorder.settle();
    ASSERT_EQ(store.series().size(), 1u);
    EXPECT_EQ(relative(store.series()[0]), (std::vector<std::int64_t>{-150, -30, 0}));
}

TEST(SampleTimes, ACapturesPointsGetTheirHardwareTimes)
{
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() / ("lumo_sample_times_" + std::to_string(::getpid()));
    const std::int64_t t0Us = kT0 * 1000;
    std::string text;
    bus::appendCaptureHeader(text, t0Us);
    // One pass: three messages recorded within a millisecond, 250 and 500 ms apart on
    // the bus; then a recording of its own, its first message read at once.
    const Bytes a = value(1), b = value(2), c = value(3), d = value(4);
    bus::appendCaptureMessage(text, t0Us + 2'000'000, a.data(), a.size(), 7);
    bus::appendCaptureMessage(text, t0Us + 2'000'300, b.data(), b.size(), 250);
    bus::appendCaptureMessage(text, t0Us + 2'000'600, c.data(), c.size(), 500);
    bus::appendCaptureHeader(text, t0Us + 2'000'700);
    bus::appendCaptureMessage(text, t0Us + 2'000'800, d.data(), d.size(), 900);
    std::ofstream(path) << text;

    base::VirtualClock clock;
    const base::NameTables tables;
    SeriesStore store(tables);
    const CaptureSeriesLoad load = loadCaptureSeries(path.string(), store, clock);
    fs::remove(path);
    EXPECT_EQ(load.points, 4u);
    ASSERT_EQ(store.series().size(), 1u);
    EXPECT_EQ(relative(store.series()[0]), (std::vector<std::int64_t>{1250, 1500, 2000, 2000}));
}

} // namespace
