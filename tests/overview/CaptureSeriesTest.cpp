/*
 * Writes a capture file with a header, three messages (one damaged), a status line, a junk line
 * and a final line cut short, then loads it. One load fills both a SeriesStore and BusStatistics,
 * timed by the recorded times. The test checks the summary, the resulting series points and the
 * sender statistics, and that a missing file throws FileError.
 */
#include "OverviewFixtures.h"

#include "base/Clock.h"
#include "base/FileError.h"
#include "bus/CaptureFile.h"
#include "overview/BusStatistics.h"
#include "overview/CaptureSeries.h"
#include "overview/SeriesStore.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace lumo;
using namespace lumo::overview;
using overview::fixtures::Bytes;

namespace {

namespace fs = std::filesystem;

TEST(CaptureSeries, ACaptureFeedsSeriesAndStatisticsWithItsRecordedTimes)
{
    // The process id keeps concurrent test runs from sharing the file.
    const fs::path path = fs::temp_directory_path() / ("lumo_capture_series_" + std::to_string(::getpid()));
    const std::int64_t t0 = 1'700'000'000'000'000; // UTC us
    std::string text;
    bus::appendCaptureHeader(text, t0);
    const Bytes first = fixtures::doubleMessage(0x21, 1, 21.5f);
    const Bytes second = fixtures::doubleMessage(0x21, 1, 22.0f);
    Bytes damaged = fixtures::doubleMessage(0x21, 1, 99.0f);
    // The damaged message is counted for its sender as bad, but yields no series point, which is
    // why 3 messages give 2 points.
    damaged.back() ^= 1;
    bus::appendCaptureMessage(text, t0 + 100'000, first.data(), first.size(), -1);
    bus::appendCaptureText(text, bus::CaptureEvent::Kind::Status, t0 + 150'000, "Buffer full");
    text += "nesmysl\n";
    bus::appendCaptureMessage(text, t0 + 200'000, damaged.data(), damaged.size(), 18);
    bus::appendCaptureMessage(text, t0 + 1'100'000, second.data(), second.size(), -1);
    // Having no newline after it marks the load as cut short, and this line is not counted among
    // the problems.
    text += "1700000002.000000 msg 0B 00"; // cut off by a power loss
    std::ofstream(path) << text;

    // The virtual clock's zone is UTC; a real one shifts the times into its zone.
    base::VirtualClock clock;
    const base::NameTables tables;
    SeriesStore store(tables);
    BusStatistics stats;
    const CaptureSeriesLoad load = loadCaptureSeries(path.string(), store, clock, &stats);
    // Removed before any assertion, so a failed check leaves no file behind.
    fs::remove(path);

    EXPECT_TRUE(load.isCapture);
    EXPECT_EQ(load.messages, 3u);
    EXPECT_EQ(load.points, 2u);
    EXPECT_EQ(load.firstLocalMs, t0 / 1000 + 100);
    EXPECT_EQ(load.lastLocalMs, t0 / 1000 + 1100);
    EXPECT_EQ(load.problemCount, 1u);
    EXPECT_TRUE(load.cutShort);
    const std::string said = describeCaptureLoad(load);
    EXPECT_NE(said.find("řádek 4"), std::string::npos) << said;

    const Series& s = store.series().at(0);
    EXPECT_EQ(s.timesMs, (std::vector<std::int64_t>{t0 / 1000 + 100, t0 / 1000 + 1100}));
    EXPECT_EQ(s.values, (std::vector<double>{21.5, 22.0}));

    const StatisticsSnapshot snap = stats.snapshot(t0 / 1000 + 1100);
    ASSERT_EQ(snap.senders.size(), 1u);
    EXPECT_EQ(snap.senders[0].messages, 3u);
    EXPECT_EQ(snap.senders[0].badMessages, 1u);
    EXPECT_EQ(snap.load.bufferFull, 1u);

    // The path does not exist, so the load throws; here no statistics are passed.
    EXPECT_THROW(loadCaptureSeries((path.string() + ".chybí"), store, clock), base::FileError);
}

} // namespace
