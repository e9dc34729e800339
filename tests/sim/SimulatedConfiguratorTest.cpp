#include "base/Clock.h"
#include "base/NameTables.h"
#include "bus/DeviceConstants.h"
#include "log/MessageRenderer.h"
#include "sim/SimulatedConfigurator.h"
#include "sim/VirtualDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace lumo::sim {
namespace {

// The configurator seen from the cable, on a virtual clock.
class SimTest : public ::testing::Test {
protected:
    base::VirtualClock clock;
    SimulatedConfigurator dev{clock};

    Bytes exchange(const Bytes& packet)
    {
        dev.hostWrite(packet.data(), packet.size());
        // A ping is answered once the bootloader has stopped listening for its word.
        if (packet.size() == 2 && packet[0] == 0)
            clock.advanceUs(dev.bootWindowMs() * 1000);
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
    EXPECT_EQ(dev.description(), "Lumo configurator v1");
    EXPECT_EQ(exchange({22, 2}), Bytes{0});
    EXPECT_EQ(exchange({18, 4, 128, 0}), Bytes{0});
    EXPECT_EQ(exchange({0, 2}), Bytes{255});

    dev.setModel(SimModel::RfidReader);
    EXPECT_EQ(dev.description(), "USB RFID Reader");
    EXPECT_EQ(exchange({0, 2}), Bytes{});
}

// Traffic goes out unasked while the host owes no poll; then each [8, 2] takes every
// response queued at that moment, and 6 when nothing is left.
TEST_F(SimTest, BusTrafficIsFlowControlledByPolls)
{
    const Bytes a = buildBusMessage(3, 1, 0x30, 0, {1, 1});
    const Bytes b = buildBusMessage(3, 1, 0x30, 0, {1, 0});
    const Bytes c = buildBusMessage(11, 0, 0x21, 0, {1, 0, 0, 0xAC, 0x41});
    dev.pushBusMessage(a);
    dev.pushBusMessage(b);
    dev.pushBusMessage(c);
    EXPECT_EQ(readAll(), response5(a));
    EXPECT_EQ(readAll(), Bytes{});
    Bytes bc = response5(b);
    const Bytes rc = response5(c);
    bc.insert(bc.end(), rc.begin(), rc.end());
    EXPECT_EQ(exchange({8, 2}), bc);
    // Traffic after the poll waits for the next one.
    dev.pushBusMessage(a);
    EXPECT_EQ(readAll(), Bytes{});
    EXPECT_EQ(exchange({8, 2}), response5(a));
    EXPECT_EQ(exchange({8, 2}), Bytes{6});
    dev.pushBusMessage(a);
    EXPECT_EQ(readAll(), response5(a));
}

TEST_F(SimTest, TimeReportsPrecedeForwardedMessages)
{
    dev.setTimeReports(true);
    const Bytes a = buildBusMessage(3, 1, 0x30, 0, {1, 1});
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
    const Bytes a = buildBusMessage(3, 1, 0x30, 0, {1, 1});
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
    const Bytes other = buildBusMessage(3, 0x41, 0x30, 0, {1, 1});
    const Bytes mine = buildBusMessage(3, 0x40, 0x30, 0, {1, 1});
    dev.pushBusMessage(other);
    dev.pushBusMessage(mine);
    EXPECT_EQ(readAll(), response5(mine));
    exchange({9, 3, bus::kDebugGuardByte});
    EXPECT_TRUE(dev.debugMode());
}

TEST_F(SimTest, QueueOverflowIsReportedOnce)
{
    dev.setQueueCapacity(2);
    const Bytes a = buildBusMessage(3, 1, 0x30, 0, {1, 1});
    for (int i = 0; i < 6; ++i)
        dev.pushBusMessage(a);
    // One went out, two were queued, the rest were lost and reported by one 7.
    EXPECT_EQ(readAll(), response5(a));
    Bytes rest = response5(a);
    const Bytes one = rest;
    rest.insert(rest.end(), one.begin(), one.end());
    rest.push_back(7);
    EXPECT_EQ(exchange({8, 2}), rest);
    EXPECT_EQ(exchange({8, 2}), Bytes{6});
    // Emptied, the queue reports the next overflow again.
    for (int i = 0; i < 6; ++i)
        dev.pushBusMessage(a);
    EXPECT_EQ(readAll(), response5(a));
    EXPECT_EQ(exchange({8, 2}), rest);
}

// At the line rate a polled response holds its place in the queue until the line has
// taken the ones before it, so a busy bus still overflows the configurator.
TEST_F(SimTest, PolledResponsesCountAgainstTheQueueUntilSent)
{
    dev.setLineRate(57600);
    dev.setQueueCapacity(2);
    std::vector<Bytes> m;
    for (std::uint8_t i = 0; i < 5; ++i)
        m.push_back(buildBusMessage(3, 1, 0x30, i, {1, i}));
    dev.pushBusMessage(m[0]); // goes out unasked
    dev.pushBusMessage(m[1]);
    dev.pushBusMessage(m[2]);
    dev.hostWrite(Bytes{8, 2}.data(), 2); // takes m[1] now, m[2] once m[1] is through
    dev.pushBusMessage(m[3]);
    dev.pushBusMessage(m[4]); // lost: m[2] and m[3] fill the queue
    clock.advanceUs(20'000);
    Bytes expected;
    for (int i = 0; i < 3; ++i) {
        const Bytes r = response5(m[i]);
        expected.insert(expected.end(), r.begin(), r.end());
    }
    EXPECT_EQ(readAll(), expected);
    dev.hostWrite(Bytes{8, 2}.data(), 2);
    clock.advanceUs(20'000);
    expected = response5(m[3]);
    expected.push_back(7);
    EXPECT_EQ(readAll(), expected);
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
    dev.pushBusMessage(buildBusMessage(3, 1, 0x30, 0, {1, 1}));
    dev.unplug();
    EXPECT_FALSE(dev.present());
    EXPECT_EQ(exchange({0, 2}), Bytes{});
    dev.replug();
    EXPECT_EQ(dev.devId(), 254);
    EXPECT_EQ(exchange({0, 2}), Bytes{255});
}

// Polls out everything the bus produced until `ms` from now, [8, 2] every millisecond;
// with atMs, the time each message was read.
std::vector<Bytes> pollFor(base::VirtualClock& clock, SimulatedConfigurator& dev, std::int64_t ms,
                           std::vector<std::int64_t>* atMs = nullptr)
{
    std::vector<Bytes> out;
    auto take = [&] {
        Bytes r(dev.hostAvailable());
        r.resize(dev.hostRead(r.data(), r.size()));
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
            if (atMs)
                atMs->push_back(clock.nowUs() / 1000);
            i += 1 + len;
        }
    };
    const Bytes poll{8, 2};
    for (std::int64_t t = 0; t < ms; ++t) {
        clock.advanceUs(1000);
        take();
        dev.hostWrite(poll.data(), poll.size());
        take();
    }
    return out;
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
    std::vector<Bytes> trafficFor(std::int64_t ms, std::vector<std::int64_t>* atMs = nullptr)
    {
        return pollFor(clock, dev, ms, atMs);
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
        {{9}, {10, 0x02, 0x01}},                                   // cfgGetID -> cfgID, low byte first
        {{20}, {21, 2, 23, 6, 15}},                                // cfgGetVersion -> cfgVersion
        {{3, 0x10, 0x00, 2, 0xAA, 0xBB}, {7}},                     // cfgWriteEE -> cfgOK
        {{4, 0x10, 0x00, 3}, {8, 0x10, 0x00, 3, 0xAA, 0xBB, 0x81}}, // cfgReadEE -> cfgData
        {{1, bus::kConfigMagic1, bus::kConfigMagic2}, {7}},      // cfgInitConfig -> cfgOK
        {{1, 0, 0}, {0}},                                          // wrong magic -> cfgFailed
        {{40, 1, 2, 3}, {255}},                                    // -> cfgNotSupported
    };
    for (const auto& c : cases) {
        EXPECT_EQ(send(buildBusMessage(1, 0x42, 0xFE, 7, c.params)), Bytes{});
        const auto traffic = trafficFor(5);
        ASSERT_EQ(traffic.size(), 1u) << int(c.params[0]);
        EXPECT_EQ(traffic[0], buildBusMessage(7, 0xFE, 0x42, 7, c.answer));
    }
    EXPECT_EQ(dev.sentMessages().size(), cases.size());
}

TEST_F(BusDeviceTest, SlowConfigCommandsSendAWaitFirst)
{
    auto& device = static_cast<ConfigDevice&>(dev.addDevice(std::make_unique<ConfigDevice>(0x42)));
    Bytes block{8, 0x00, 0x01, 17};
    for (std::size_t i = 0; i < 17; ++i)
        block.push_back(device.eeprom()[0x100 + i]);
    struct Case {
        Bytes params;
        std::uint8_t waitMs;
        Bytes answer;
    };
    const std::vector<Case> cases{
        {{13}, ConfigDevice::kEraseWaitMs, {7}},                              // cfgEraseFlash
        {{4, 0x00, 0x01, 17}, ConfigDevice::kLongReadWaitMs, block},          // a long cfgReadEE
    };
    for (const auto& c : cases) {
        send(buildBusMessage(1, 0x42, 0xFE, 0, c.params));
        std::vector<std::int64_t> at;
        const std::int64_t start = clock.nowUs() / 1000;
        const auto traffic = trafficFor(c.waitMs + 5, &at);
        ASSERT_EQ(traffic.size(), 2u);
        EXPECT_EQ(traffic[0], buildBusMessage(10, 0xFE, 0x42, 0, {c.waitMs}));
        EXPECT_EQ(traffic[1], buildBusMessage(7, 0xFE, 0x42, 0, c.answer));
        EXPECT_GE(at[1] - start, c.waitMs) << "the answer comes after the announced wait";
    }
}

TEST_F(BusDeviceTest, RelayAcceptsAndReports)
{
    auto& relay = static_cast<RelayDevice&>(dev.addDevice(std::make_unique<RelayDevice>(0x30, 100'000)));
    send(buildBusMessage(3, 0x30, 0xFE, 9, {1, 1}));
    auto traffic = trafficFor(10);
    ASSERT_EQ(traffic.size(), 2u);
    EXPECT_EQ(traffic[0], buildBusMessage(2, 0xFE, 0x30, 9, {3, 1}));
    EXPECT_EQ(traffic[1], buildBusMessage(3, 0, 0x30, 0, {1, 1}));
    EXPECT_EQ(relay.state(), 1);
    // A question is answered with the state: Answer, D0 = Byte.
    send(buildBusMessage(5, 0x30, 0xFE, 4, {1}));
    traffic = trafficFor(10);
    ASSERT_EQ(traffic.size(), 1u);
    EXPECT_EQ(traffic[0], buildBusMessage(6, 0xFE, 0x30, 4, {3, 1}));
    // A message with a wrong check sum is ignored on the bus.
    Bytes bad = buildBusMessage(3, 0x30, 0xFE, 9, {1, 0});
    bad.back() ^= 1;
    send(bad);
    EXPECT_TRUE(trafficFor(10).empty());
}

// The standard installation, watched for a minute and rendered with the sample name
// tables the program ships.
class StandardDevicesTest : public BusDeviceTest {
protected:
    void SetUp() override
    {
        tables = base::LoadNameTables({std::filesystem::path(LUMO_SOURCE_DIR) / "data"});
        ASSERT_FALSE(tables.devTypes.empty());
        ASSERT_GT(tables.extendedTypes.size(), 10u);
    }
    std::string render(const Bytes& m) { return log::renderMessageLine(m.data(), m.size(), tables); }
    base::NameTables tables;
};

TEST_F(StandardDevicesTest, VariedTrafficWithinASecond)
{
    dev.addStandardDevices();
    const auto traffic = trafficFor(1000);
    std::set<std::uint8_t> kinds;
    for (const auto& m : traffic)
        kinds.insert(m[0]);
    EXPECT_GE(traffic.size(), 8u);
    EXPECT_GE(kinds.size(), 6u);
    EXPECT_TRUE(kinds.count(11)) << "thermostat Double";
    EXPECT_TRUE(kinds.count(3)) << "relay Byte";
}

TEST_F(StandardDevicesTest, AMinuteOfEveryKindWithNamesFromTheSampleTables)
{
    dev.addStandardDevices();
    std::vector<std::int64_t> at;
    const auto traffic = trafficFor(60'000, &at);

    // A few messages a second, some of them in bursts.
    EXPECT_GE(traffic.size(), 120u);
    EXPECT_LE(traffic.size(), 480u);
    std::size_t densest = 0;
    for (std::size_t i = 0, j = 0; i < at.size(); ++i) {
        while (at[i] - at[j] > 200)
            ++j;
        densest = std::max(densest, i - j + 1);
    }
    EXPECT_GE(densest, 6u) << "most messages in 200 ms";

    std::map<std::uint8_t, int> kinds;
    std::set<std::string> devTypeNames;
    for (const auto& d : tables.devTypes)
        devTypeNames.insert(d.name);
    for (const auto& m : traffic) {
        SCOPED_TRACE(render(m));
        ASSERT_TRUE(isValidBusMessage(m));
        ++kinds[m[0]];
        const std::string line = render(m);
        EXPECT_EQ(line.find("??"), std::string::npos) << "a field beyond the message";
        if (m[0] == 15) {
            // A named entry whose value type fits the message's length.
            const std::size_t eid = m[5] + 256u * m[6];
            ASSERT_GE(eid, 1u);
            ASSERT_LT(eid, tables.extendedTypes.size());
            const std::uint8_t type = tables.extendedTypes[eid];
            if (type == 3)
                EXPECT_EQ(m.size(), 9u);
            else if (type == 11 || type == 13)
                EXPECT_EQ(m.size(), 12u);
            else
                EXPECT_EQ(type, 4);
        }
        if (m[0] == 7 && m[5] == 10) {
            const std::size_t name = line.find("DevType=") + 8;
            EXPECT_TRUE(devTypeNames.count(line.substr(name, line.find(" CRC=") - name))) << line;
        }
        if (m[0] == 7 && m[5] == 21) {
            EXPECT_NE(line.find(" Version 15.6.2023 "), std::string::npos) << line;
        }
    }
    for (std::uint8_t kind : {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16})
        EXPECT_GT(kinds[kind], 0) << "kind " << int(kind);

    // Every Question has its Answer and every Config its ConfigAnswer: to the asker,
    // from the asked, with the same UID.
    for (std::size_t i = 0; i < traffic.size(); ++i) {
        const Bytes& q = traffic[i];
        if (q[0] != 5 && q[0] != 1)
            continue;
        const std::uint8_t answerKind = q[0] == 5 ? 6 : 7;
        const bool answered = std::any_of(traffic.begin() + static_cast<std::ptrdiff_t>(i), traffic.end(), [&](const Bytes& a) {
            return a[0] == answerKind && a[1] == q[2] && a[2] == q[1] && a[4] == q[4];
        });
        EXPECT_TRUE(answered || at[i] > 59'900) << render(q);
    }

    // The same again in a new installation: nothing depends on anything but the seeds.
    base::VirtualClock otherClock;
    SimulatedConfigurator other(otherClock);
    other.addStandardDevices();
    EXPECT_EQ(pollFor(otherClock, other, 60'000), traffic);
}


} // namespace
} // namespace lumo::sim
