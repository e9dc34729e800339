#include "app/Clock.h"
#include "link/DeviceConstants.h"
#include "sim/SimulatedConfigurator.h"
#include "sim/VirtualDevices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace lumo::sim {
namespace {

// The configurator seen from the cable, on a virtual clock.
class SimTest : public ::testing::Test {
protected:
    app::VirtualClock clock;
    SimulatedConfigurator dev{clock};

    Bytes exchange(const Bytes& packet)
    {
        dev.hostWrite(packet.data(), packet.size());
        return readAll();
    }
    Bytes readAll()
    {
        Bytes out(dev.hostAvailable());
        out.resize(dev.hostRead(out.data(), out.size()));
        return out;
    }
    static Bytes response5(const Bytes& message)
    {
        Bytes r{5};
        r.insert(r.end(), message.begin(), message.end());
        return r;
    }
};

TEST_F(SimTest, AnswersEveryHostPacket)
{
    dev.setFirmwareDate(21, 4, 13);
    dev.setSettingsByte(0x0F);
    dev.setLineLevels(100, 50, 60);
    struct Case {
        Bytes packet;
        Bytes answer;
    };
    const std::vector<Case> cases{
        {{0, 2}, {255}},
        {{3, 2}, {}},
        {{4, 2}, {10, 21, 4, 13}},
        {{5, 3, 0x21}, {1}},
        {{9, 3, 0}, {1}},
        {{20, 4, 2, 1}, {15, 2, 2, 0x0F}},
        {{20, 4, 1, 3}, {15, 4, 1, 0, 0x0F, 0}},
        {{22, 2}, {16, 100, 50, 60}},
        {{8, 2}, {6}},
        {{18, 4, 200, 1}, {1}},
        {{20, 4, 2, 1}, {15, 2, 2, 0x39}}, // 3.90625 V = code 25, divider 1
        {{99, 2}, {0}},
        {{14, 3, 7}, {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exchange(c.packet), c.answer) << int(c.packet[0]);
    EXPECT_EQ(dev.devId(), 0x21);
    EXPECT_FALSE(dev.debugMode());
    EXPECT_EQ(dev.hostPackets().size(), cases.size());
}

TEST_F(SimTest, PacketsSplitAcrossWritesAndTwoInOneWrite)
{
    const Bytes two{0, 2, 4, 2};
    dev.hostWrite(two.data(), 1);
    EXPECT_EQ(readAll(), Bytes{});
    dev.hostWrite(two.data() + 1, 3);
    EXPECT_EQ(readAll(), (Bytes{255, 10, 21, 4, 13}));
}

TEST_F(SimTest, OtherModelsAnswerLess)
{
    dev.setModel(SimModel::ConfiguratorV1);
    EXPECT_EQ(dev.description(), "Lumo configurator");
    EXPECT_EQ(exchange({22, 2}), Bytes{0});
    EXPECT_EQ(exchange({18, 4, 128, 0}), Bytes{0});
    EXPECT_EQ(exchange({0, 2}), Bytes{255});

    dev.setModel(SimModel::RfidReader);
    EXPECT_EQ(dev.description(), "USB RFID Reader");
    EXPECT_EQ(exchange({0, 2}), Bytes{});
}

// Traffic goes out unasked while the host owes no poll; then one response per [8, 2],
// and 6 when nothing is left.
TEST_F(SimTest, BusTrafficIsFlowControlledByPolls)
{
    const Bytes a = BuildBusMessage(3, 1, 0x30, 0, {1, 1});
    const Bytes b = BuildBusMessage(3, 1, 0x30, 0, {1, 0});
    const Bytes c = BuildBusMessage(11, 0, 0x21, 0, {1, 0, 0, 0xAC, 0x41});
    dev.pushBusMessage(a);
    dev.pushBusMessage(b);
    dev.pushBusMessage(c);
    EXPECT_EQ(readAll(), response5(a));
    EXPECT_EQ(readAll(), Bytes{});
    EXPECT_EQ(exchange({8, 2}), response5(b));
    EXPECT_EQ(exchange({8, 2}), response5(c));
    EXPECT_EQ(exchange({8, 2}), Bytes{6});
    dev.pushBusMessage(a);
    EXPECT_EQ(readAll(), response5(a));
}

TEST_F(SimTest, TimeReportsPrecedeForwardedMessages)
{
    dev.setTimeReports(true);
    const Bytes a = BuildBusMessage(3, 1, 0x30, 0, {1, 1});
    dev.pushBusMessage(a);
    Bytes first{26, 0, 0};
    first.insert(first.end(), 5);
    first.insert(first.end(), a.begin(), a.end());
    EXPECT_EQ(readAll(), first);
    clock.advanceUs(0x1234 * 1000);
    dev.pushBusMessage(a);
    const Bytes second = exchange({8, 2});
    ASSERT_GE(second.size(), 3u);
    EXPECT_EQ(second[0], 26);
    EXPECT_EQ(second[1] | (second[2] << 8), 0x1234);
}

TEST_F(SimTest, UnpolledTrafficResumesAfterThePollTimeOut)
{
    const Bytes a = BuildBusMessage(3, 1, 0x30, 0, {1, 1});
    dev.pushBusMessage(a);
    dev.pushBusMessage(a);
    dev.purgeToHost(); // the host threw the first one away and never polled
    EXPECT_EQ(readAll(), Bytes{});
    clock.advanceUs(100'000);
    EXPECT_EQ(readAll(), response5(a));
}

TEST_F(SimTest, ConfigModeForwardsOnlyTrafficForItsOwnAddress)
{
    exchange({5, 3, 0x40});
    exchange({9, 3, 0});
    const Bytes other = BuildBusMessage(3, 0x41, 0x30, 0, {1, 1});
    const Bytes mine = BuildBusMessage(3, 0x40, 0x30, 0, {1, 1});
    dev.pushBusMessage(other);
    dev.pushBusMessage(mine);
    EXPECT_EQ(readAll(), response5(mine));
    exchange({9, 3, link::kDebugGuardByte});
    EXPECT_TRUE(dev.debugMode());
}

TEST_F(SimTest, QueueOverflowIsReportedOnce)
{
    dev.setQueueCapacity(2);
    const Bytes a = BuildBusMessage(3, 1, 0x30, 0, {1, 1});
    for (int i = 0; i < 6; ++i)
        dev.pushBusMessage(a);
    // One went out, two were queued, the rest were lost and reported by one 7.
    EXPECT_EQ(readAll(), response5(a));
    EXPECT_EQ(exchange({8, 2}), response5(a));
    EXPECT_EQ(exchange({8, 2}), response5(a));
    EXPECT_EQ(exchange({8, 2}), Bytes{7});
    EXPECT_EQ(exchange({8, 2}), Bytes{6});
}

TEST_F(SimTest, FaultsSpoilOneAnswer)
{
    struct Case {
        Fault fault;
        Bytes first;
    };
    const std::vector<Case> cases{
        {{FaultKind::Drop}, {}},
        {{FaultKind::Corrupt, 0, 1, 0x0F}, {10, 21 ^ 0x0F, 4, 13}},
        {{FaultKind::CutShort, 0, 0, 0, 2}, {10, 21}},
    };
    for (const auto& c : cases) {
        dev.failNext(c.fault, 4);
        EXPECT_EQ(exchange({0, 2}), Bytes{255}); // another packet is not affected
        EXPECT_EQ(exchange({4, 2}), c.first);
        EXPECT_EQ(exchange({4, 2}), (Bytes{10, 21, 4, 13})) << "only once";
    }
    // A delayed answer holds back what the device sends after it.
    dev.failNext({FaultKind::Delay, 30});
    dev.hostWrite(Bytes{0, 2}.data(), 2);
    dev.hostWrite(Bytes{4, 2}.data(), 2);
    clock.advanceUs(29'000);
    EXPECT_EQ(readAll(), Bytes{});
    clock.advanceUs(2'000);
    EXPECT_EQ(readAll(), (Bytes{255, 10, 21, 4, 13}));
}

TEST_F(SimTest, LineRateSpreadsBytesOverTime)
{
    dev.setLineRate(57600);
    dev.hostWrite(Bytes{4, 2}.data(), 2);
    EXPECT_EQ(dev.hostTxPending(), 2u);
    EXPECT_EQ(dev.hostAvailable(), 0u);
    clock.advanceUs(2 * 174 + 174);
    EXPECT_EQ(dev.hostTxPending(), 0u);
    EXPECT_EQ(dev.hostAvailable(), 1u);
    clock.advanceUs(3 * 174);
    EXPECT_EQ(dev.hostAvailable(), 4u);
}

TEST_F(SimTest, UnplugLosesEverythingAndReplugResets)
{
    exchange({5, 3, 0x40});
    dev.pushBusMessage(BuildBusMessage(3, 1, 0x30, 0, {1, 1}));
    dev.unplug();
    EXPECT_FALSE(dev.present());
    EXPECT_EQ(exchange({0, 2}), Bytes{});
    dev.replug();
    EXPECT_EQ(dev.devId(), 254);
    EXPECT_EQ(exchange({0, 2}), Bytes{255});
}

// The virtual devices, driven through packet 17 [17, len, repeat, 0, message].
class BusDeviceTest : public SimTest {
protected:
    Bytes send(const Bytes& message)
    {
        Bytes p{17, static_cast<std::uint8_t>(message.size() + 4), 5, 0};
        p.insert(p.end(), message.begin(), message.end());
        return exchange(p);
    }
    // Polls out everything the bus produced until `ms` from now.
    std::vector<Bytes> trafficFor(std::int64_t ms)
    {
        std::vector<Bytes> out;
        auto take = [&](const Bytes& r) {
            std::size_t i = 0;
            while (i < r.size()) {
                if (r[i] == 6) { // nothing more
                    ++i;
                    continue;
                }
                ASSERT_EQ(r[i], 5);
                ASSERT_LT(i + 4, r.size());
                const std::size_t len = r[i + 4];
                ASSERT_LE(i + 1 + len, r.size());
                out.emplace_back(r.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                 r.begin() + static_cast<std::ptrdiff_t>(i + 1 + len));
                i += 1 + len;
            }
        };
        for (std::int64_t t = 0; t < ms; ++t) {
            clock.advanceUs(1000);
            take(readAll());
            take(exchange({8, 2}));
        }
        return out;
    }
};

TEST_F(BusDeviceTest, ConfigDeviceAnswersConfigCommands)
{
    dev.addDevice(std::make_unique<ConfigDevice>(0x42, 0x0102));
    struct Case {
        Bytes params; // sub-command and its parameters
        Bytes answer; // the ConfigAnswer's sub-command and parameters
    };
    const std::vector<Case> cases{
        {{9}, {10, 0x01, 0x02}},                                   // cfgGetID -> cfgID
        {{20}, {21, 23, 6, 1}},                                    // cfgGetVersion -> cfgVersion
        {{3, 0x10, 0x00, 2, 0xAA, 0xBB}, {7}},                     // cfgWriteEE -> cfgOK
        {{4, 0x10, 0x00, 3}, {8, 0x10, 0x00, 3, 0xAA, 0xBB, 0x81}}, // cfgReadEE -> cfgData
        {{1, link::kConfigMagic1, link::kConfigMagic2}, {7}},      // cfgInitConfig -> cfgOK
        {{1, 0, 0}, {0}},                                          // wrong magic -> cfgFailed
        {{40, 1, 2, 3}, {255}},                                    // -> cfgNotSupported
    };
    for (const auto& c : cases) {
        EXPECT_EQ(send(BuildBusMessage(1, 0x42, 0xFE, 7, c.params)), Bytes{});
        const auto traffic = trafficFor(5);
        ASSERT_EQ(traffic.size(), 1u) << int(c.params[0]);
        EXPECT_EQ(traffic[0], BuildBusMessage(7, 0xFE, 0x42, 7, c.answer));
    }
    EXPECT_EQ(dev.sentMessages().size(), cases.size());
}

TEST_F(BusDeviceTest, SlowConfigCommandSendsAWaitFirst)
{
    dev.addDevice(std::make_unique<ConfigDevice>(0x42));
    send(BuildBusMessage(1, 0x42, 0xFE, 0, {13}));
    const auto traffic = trafficFor(ConfigDevice::kEraseWaitMs + 5);
    ASSERT_EQ(traffic.size(), 2u);
    EXPECT_EQ(traffic[0], BuildBusMessage(10, 0xFE, 0x42, 0, {ConfigDevice::kEraseWaitMs}));
    EXPECT_EQ(traffic[1], BuildBusMessage(7, 0xFE, 0x42, 0, {7}));
}

TEST_F(BusDeviceTest, RelayAcceptsAndReports)
{
    auto& relay = static_cast<RelayDevice&>(dev.addDevice(std::make_unique<RelayDevice>(0x30, 100'000)));
    send(BuildBusMessage(3, 0x30, 0xFE, 9, {1, 1}));
    const auto traffic = trafficFor(10);
    ASSERT_EQ(traffic.size(), 2u);
    EXPECT_EQ(traffic[0], BuildBusMessage(2, 0xFE, 0x30, 9, {3, 1}));
    EXPECT_EQ(traffic[1], BuildBusMessage(3, 0, 0x30, 0, {1, 1}));
    EXPECT_EQ(relay.state(), 1);
    // A message with a wrong check sum is ignored on the bus.
    Bytes bad = BuildBusMessage(3, 0x30, 0xFE, 9, {1, 0});
    bad.back() ^= 1;
    send(bad);
    EXPECT_TRUE(trafficFor(10).empty());
}

TEST_F(BusDeviceTest, StandardDevicesMakeVariedTrafficWithinASecond)
{
    dev.addStandardDevices();
    const auto traffic = trafficFor(1000);
    std::set<std::uint8_t> kinds;
    for (const auto& m : traffic) {
        EXPECT_TRUE(IsValidBusMessage(m));
        kinds.insert(m[0]);
    }
    EXPECT_TRUE(kinds.count(11)) << "thermostat Double";
    EXPECT_TRUE(kinds.count(3)) << "relay Byte";
}

} // namespace
} // namespace lumo::sim
