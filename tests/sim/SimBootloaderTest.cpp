#include "base/Clock.h"
#include "bus/DeviceConstants.h"
#include "sim/SimulatedConfigurator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lumo::sim {
namespace {

// The bootloader side of the simulated configurator, seen from the cable.
class SimBootTest : public ::testing::Test {
protected:
    base::VirtualClock clock;
    SimulatedConfigurator dev{clock};
    const Bytes wake{bus::kBootloaderWakeWord.begin(), bus::kBootloaderWakeWord.end()};

    void write(const Bytes& bytes) { dev.hostWrite(bytes.data(), bytes.size()); }
    Bytes readAll()
    {
        Bytes out(dev.hostAvailable());
        out.resize(dev.hostRead(out.data(), out.size()));
        return out;
    }
    Bytes after(std::int64_t us)
    {
        clock.advanceUs(us);
        return readAll();
    }
    // Ping, then the wake-up word `gapUs` later.
    void wakeAfter(std::int64_t gapUs)
    {
        write({0, 2});
        clock.advanceUs(gapUs);
        write(wake);
    }
    static Bytes block(std::uint8_t fill) { Bytes b(65, fill); b[0] = 0x05; return b; }
};

TEST_F(SimBootTest, TheWakeUpWordMustFollowThePingClosely)
{
    struct Case {
        const char* name;
        bool present;
        std::int64_t gapUs;
        Bytes reply; // within 10 ms of the word
        bool inBootloader;
    };
    const std::vector<Case> cases{
        {"2 ms after the ping", true, 2'000, {0x01}, true},
        {"just before the window closes", true, 4'900, {0x01}, true},
        {"too late: the application answers the ping", true, 6'000, {255}, false},
        {"no bootloader: the ping is answered at once", false, 2'000, {255}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dev.setBootloaderPresent(c.present);
        wakeAfter(c.gapUs);
        EXPECT_EQ(after(10'000), c.reply);
        EXPECT_EQ(dev.bootloader().active(), c.inBootloader);
        // Out again (end byte), or the application still understands packets: the word
        // left its packet stream in step.
        if (c.inBootloader) {
            write({0xFF});
            EXPECT_EQ(readAll(), Bytes{255});
        }
        write({4, 2});
        EXPECT_EQ(readAll(), (Bytes{10, 21, 4, 13}));
    }
    // A ping alone is answered when the window closes; traffic that comes up meanwhile
    // follows the answer.
    dev.setBootloaderPresent(true);
    write({0, 2});
    dev.queueResponse({7});
    EXPECT_EQ(after(4'900), Bytes{});
    EXPECT_EQ(after(200), (Bytes{255, 7}));
}

TEST_F(SimBootTest, CommandsProgramTheMemoryAndLeavingCompletesTheUpdate)
{
    dev.setLineRate(57600);
    dev.setModel(SimModel::ConfiguratorV1);
    EXPECT_EQ(dev.bootloader().memory(), Bytes(32768, 0xFF));
    std::vector<Bytes> completed;
    dev.bootloader().setOnUpdateCompleted([&](const Bytes& memory) { completed.push_back(memory); });
    write({5, 3, 0x21});
    EXPECT_EQ(after(2'000), Bytes{1});

    wakeAfter(2'000);
    EXPECT_EQ(after(5'000), Bytes{0x01});
    write({0x03});
    Bytes type{0x03};
    for (char ch : std::string("Lumo configurator v.1"))
        type.push_back(static_cast<std::uint8_t>(ch));
    type.push_back(0);
    EXPECT_EQ(after(10'000), type);

    write({0x07}); // erase: 200 ms
    EXPECT_EQ(after(199'000), Bytes{});
    EXPECT_EQ(after(2'000), Bytes{0x07});

    write({0x04, 0, 0, 0x7F, 0xC0}); // the last block of 32 KiB
    write(block(0xA5));
    // 70 bytes on the line (12.15 ms), 0.5 ms programming, the reply's own byte.
    EXPECT_EQ(after(12'500), Bytes{});
    EXPECT_EQ(after(500), Bytes{0x05});
    write(block(0x5A)); // past the memory: refused
    EXPECT_EQ(after(15'000), Bytes{SimBootloader::kRefused});
    EXPECT_TRUE(completed.empty());

    write({0xFF});
    EXPECT_EQ(after(1'000), Bytes{255});
    EXPECT_FALSE(dev.bootloader().active());
    ASSERT_EQ(completed.size(), 1u);
    Bytes expected(32768, 0xFF);
    std::fill(expected.end() - 64, expected.end(), 0xA5);
    EXPECT_EQ(completed[0], expected);
    EXPECT_EQ(dev.bootloader().memory(), expected);
    EXPECT_EQ(dev.devId(), 254); // the application started afresh

    // In and out again without erasing: no update completed, the memory stays.
    wakeAfter(1'000);
    EXPECT_EQ(after(5'000), Bytes{0x01});
    write({0xFF});
    EXPECT_EQ(after(1'000), Bytes{255});
    EXPECT_EQ(completed.size(), 1u);
}

TEST_F(SimBootTest, RepliesCanBeSpoiltOneAtATime)
{
    dev.failNextBoot(BootReply::Block, {FaultKind::Drop}, 1);         // the second block
    dev.failNextBoot(BootReply::Type, {FaultKind::CutShort, 0, 0, 0, 5});
    dev.failNextBoot(BootReply::Erase, {FaultKind::Corrupt, 0, 0, 0x01});
    dev.failNextBoot(BootReply::Wake, {FaultKind::Drop});
    wakeAfter(2'000);
    EXPECT_EQ(after(300'000), Bytes{});
    EXPECT_TRUE(dev.bootloader().active());
    // The word again, now answered.
    write(wake);
    EXPECT_EQ(readAll(), Bytes{0x01});
    write({0x03});
    EXPECT_EQ(readAll(), (Bytes{0x03, 'L', 'u', 'm', 'o'}));
    write({0x07});
    EXPECT_EQ(after(300'000), Bytes{0x06});
    write({0x04, 0, 0, 0, 0});
    for (Bytes reply : {Bytes{0x05}, Bytes{}, Bytes{0x05}}) {
        write(block(0x11));
        EXPECT_EQ(after(1'000), reply);
    }
    EXPECT_EQ(dev.bootloader().blocksWritten(), 3);
}

} // namespace
} // namespace lumo::sim
