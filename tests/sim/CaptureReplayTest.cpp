#include "base/Clock.h"
#include "base/FileError.h"
#include "bus/DeviceConstants.h"
#include "sim/CaptureReplay.h"
#include "sim/SimulatedConfigurator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace lumo::sim {
namespace {

namespace fs = std::filesystem;

// What a host that polls at once sees: each bus message, the time report before it and
// when its first byte could be read (us on the virtual clock).
struct Arrival {
    Bytes message;
    std::int32_t hwDelta;
    std::int64_t atUs;
};

class CaptureReplayTest : public ::testing::Test {
protected:
    CaptureReplayTest()
    {
        path = fs::temp_directory_path() / ("lumo_replay_" + std::to_string(::getpid()) + ".lumocap");
        // Spacing by the hardware time where reported (ms), else by the PC time, which
        // waited for the host's receive tick. 65535 means no report.
        std::ofstream(path) << "lumo-capture 1 start=100.000000\n"
                               "100.500000 msg hw=0 03 FE 30 08 00 01 01 3C\n"      // 0 ms
                               "100.550000 msg hw=7 03 FE 30 08 00 01 00 3B\n"      // +7
                               "100.550100 link Buffer full\n"                       // not played
                               "100.600000 msg hw=30 03 21 30 08 00 01 01 5D\n"     // +30, not to FE
                               "100.650000 msg 05 FE 01 06 00 0A\n"                   // +50 (PC)
                               "100.700000 msg hw=65535 05 FE 01 06 00 0B\n"          // +50 (PC)
                               "100.750000 msg 05 FE 01 07 00 0C\n"                   // cut short: left out
                               "101.950000 msg hw=1000 0A FE 02 07 00 32 3B\n";     // +1000
    }
    ~CaptureReplayTest() override
    {
        device.reset(); // closes the capture: Windows removes no open file
        fs::remove(path);
    }

    void write(const Bytes& b) { device->hostWrite(b.data(), b.size()); }

    // Reads responses every 100 us, polling after each message, for ms milliseconds.
    std::vector<Arrival> receiveFor(std::int64_t ms)
    {
        std::vector<Arrival> out;
        Bytes in;
        std::int32_t hw = -1;
        std::int64_t firstByteUs = -1;
        const std::int64_t end = clock.nowUs() + ms * 1000;
        while (clock.nowUs() < end) {
            clock.sleepUs(100);
            Bytes chunk(device->hostAvailable());
            chunk.resize(device->hostRead(chunk.data(), chunk.size()));
            if (!chunk.empty() && in.empty())
                firstByteUs = clock.nowUs();
            in.insert(in.end(), chunk.begin(), chunk.end());
            for (;;) {
                if (in.empty())
                    break;
                if (in[0] == 26 && in.size() >= 3) {
                    hw = in[1] | (in[2] << 8);
                    in.erase(in.begin(), in.begin() + 3);
                } else if (in[0] == 5 && in.size() >= 5 && in.size() >= 1u + std::max<std::size_t>(5, in[4])) {
                    const std::size_t n = std::max<std::size_t>(5, in[4]);
                    out.push_back({Bytes(in.begin() + 1, in.begin() + 1 + static_cast<std::ptrdiff_t>(n)), hw,
                                   firstByteUs});
                    in.erase(in.begin(), in.begin() + 1 + static_cast<std::ptrdiff_t>(n));
                    hw = -1;
                    write({8, 2});
                } else if (in[0] == 6 || in[0] == 1) { // nothing more; an acknowledgement
                    in.erase(in.begin());
                } else if (in[0] == 15 && in.size() >= 2 && in.size() >= 2u + in[1]) { // data read
                    in.erase(in.begin(), in.begin() + 2 + in[1]);
                } else {
                    break;
                }
                firstByteUs = in.empty() ? -1 : clock.nowUs();
            }
        }
        return out;
    }

    fs::path path;
    base::VirtualClock clock;
    std::unique_ptr<SimulatedConfigurator> device = std::make_unique<SimulatedConfigurator>(clock);
};

// The messages come with their original spacing (speed times faster), each after the
// time report it was recorded with, from the host's purge that starts receiving on;
// status lines are the host's own and a message cut short is left out.
TEST_F(CaptureReplayTest, PlaysTheMessagesWithTheirSpacing)
{
    struct Case {
        double speed;
        std::uint8_t mode; // Debug forwards everything, else only messages to the configurator
        std::vector<double> offsetsMs;
        std::vector<std::int32_t> hw;
    } cases[] = {
        {1, bus::kDebugGuardByte, {0, 7, 37, 87, 137, 1137}, {0, 7, 30, -1, 65535, 1000}},
        {4, bus::kDebugGuardByte, {0, 1.75, 9.25, 21.75, 34.25, 284.25}, {0, 7, 30, -1, 65535, 1000}},
        {1, 0x00, {0, 7, 87, 137, 1137}, {0, 7, -1, 65535, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        device = std::make_unique<SimulatedConfigurator>(clock);
        device->setReplay(std::make_unique<CaptureReplay>(path.string(), c.speed));
        write({9, 3, c.mode});
        receiveFor(10);
        const std::int64_t startUs = clock.nowUs() + CaptureReplay::kLeadMs * 1000;
        device->purgeToHost(); // "Přijímat"
        const auto got = receiveFor(1500);
        ASSERT_EQ(got.size(), c.offsetsMs.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR((got[i].atUs - startUs) / 1000.0, c.offsetsMs[i], 0.3) << i;
            EXPECT_EQ(got[i].hwDelta, c.hw[i]) << i;
        }
        EXPECT_EQ(got.back().message, (Bytes{0x0A, 0xFE, 0x02, 0x07, 0x00, 0x32, 0x3B}));
        EXPECT_TRUE(device->replay()->finished());
        EXPECT_EQ(device->replay()->leftOut(), 1u);
    }
}

// Connecting purges too, each time followed by a request; only the purge after which
// the host just listens starts the replay.
TEST_F(CaptureReplayTest, StartsWhenTheHostStartsReceiving)
{
    device->setReplay(std::make_unique<CaptureReplay>(path.string(), 1));
    EXPECT_TRUE(receiveFor(500).empty()) << "nothing before the host purges";
    device->purgeToHost();
    write({20, 4, 2, 1}); // a request right after the purge: still connecting
    receiveFor(5);
    write({5, 3, 0xFE});
    EXPECT_TRUE(receiveFor(500).empty());
    EXPECT_FALSE(device->replay()->started());
    const std::int64_t startUs = clock.nowUs() + CaptureReplay::kLeadMs * 1000;
    device->purgeToHost();
    const auto got = receiveFor(200);
    ASSERT_FALSE(got.empty());
    EXPECT_NEAR((got[0].atUs - startUs) / 1000.0, 0, 0.3);
    // A later purge (receiving again) does not start it over.
    device->purgeToHost();
    EXPECT_EQ(receiveFor(1500).size(), 6u - got.size());
}

// Two recordings joined into one file (20 days apart) play one after the other without
// the time between them; a pause longer than the limit, by the PC's time or the
// hardware's, is shortened to it and told.
TEST_F(CaptureReplayTest, GapsBetweenRecordingsAreSkippedAndLongOnesShortened)
{
    std::ofstream(path) << "lumo-capture 1 start=100.000000\n"
                           "100.500000 msg hw=0 03 FE 30 08 00 01 01 3C\n"          // 0
                           "105.500000 msg 03 FE 30 08 00 01 00 3B\n"               // 5 s by the PC: 2 s
                           "105.600000 msg hw=65535 05 FE 01 06 00 0A\n"            // +100 ms
                           "lumo-capture 1 start=1728100.000000\n"                   // 20 days later
                           "1728100.100000 msg hw=900 05 FE 01 06 00 0B\n"          // nothing between
                           "1728100.200000 msg hw=40000 0A FE 02 07 00 32 3B\n";  // 40 s by the hardware: 2 s
    struct Case {
        double speed;
        std::vector<double> offsetsMs;
        std::vector<std::int64_t> shortenedFromMs; // of messages 2 and 5
    } cases[] = {
        {1, {0, 2000, 2100, 2100, 4100}, {5000, 40000}},
        {4, {0, 1250, 1275, 1275, 3275}, {1250, 10000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        device = std::make_unique<SimulatedConfigurator>(clock);
        auto replay = std::make_unique<CaptureReplay>(path.string(), c.speed, 2.0);
        std::vector<CaptureReplay::Item> told;
        replay->setOnGapShortened([&told](const CaptureReplay::Item& item) { told.push_back(item); });
        device->setReplay(std::move(replay));
        write({9, 3, bus::kDebugGuardByte});
        receiveFor(10);
        const std::int64_t startUs = clock.nowUs() + CaptureReplay::kLeadMs * 1000;
        device->purgeToHost();
        const auto got = receiveFor(5000);
        ASSERT_EQ(got.size(), c.offsetsMs.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR((got[i].atUs - startUs) / 1000.0, c.offsetsMs[i], 0.3) << i;
        EXPECT_EQ(got[3].hwDelta, 900) << "the recorded time report goes with it";
        ASSERT_EQ(told.size(), c.speed == 1 ? 2u : 1u) << "1.25 s is no pause to shorten";
        EXPECT_EQ(told.back().number, 5u);
        EXPECT_EQ(told.back().shortenedFromUs, c.shortenedFromMs[1] * 1000);
        if (c.speed == 1) {
            EXPECT_EQ(told[0].number, 2u);
            EXPECT_EQ(told[0].shortenedFromUs, c.shortenedFromMs[0] * 1000);
        }
        EXPECT_EQ(device->replay()->gapsShortened(), told.size());
    }
}

TEST_F(CaptureReplayTest, AnUnreadableCaptureIsAFileError)
{
    EXPECT_THROW(CaptureReplay((path / "none").string(), 1), base::FileError);
}

} // namespace
} // namespace lumo::sim
