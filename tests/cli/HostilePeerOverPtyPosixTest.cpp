// lumo-cli against peers that flood, answer short or hang up, each played on a
// pseudo-terminal: it ends when asked, says what went wrong once, and never passes a
// cut-short answer off as a value.
#include "support/LumoSimProcess.h"
#include "support/PtyPeer.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>
#include <vector>

namespace lumo::test {
namespace {

using Bytes = PtyPeer::Bytes;

// How a configurator answers the packets of connecting; nothing for the others.
Bytes answerTo(const Bytes& packet, const Bytes& dateAnswer, const Bytes& levelsAnswer)
{
    switch (packet[0]) {
    case 0: return {255};
    case 4: return dateAnswer;
    case 20: return {15, static_cast<std::uint8_t>(packet[3] + 1), packet[2], 0x39};
    case 22: return levelsAnswer;
    case 5:
    case 9: return {1};
    default: return {};
    }
}

// A configurator that connects normally and, from 300 ms after the mode was set (past
// the purge that starts receiving), sends what flood gives it on every turn for a
// minute.
PtyPeer::Script connectThenFlood(std::function<Bytes()> flood)
{
    auto pending = std::make_shared<Bytes>();
    auto floodFrom = std::make_shared<std::int64_t>(-1);
    return [=](const Bytes& in, std::int64_t ms) {
        PtyPeer::Turn turn;
        for (const Bytes& p : PtyPeer::splitPackets(*pending, in)) {
            const Bytes a = answerTo(p, {10, 21, 4, 13}, {16, 102, 51, 0});
            turn.send.insert(turn.send.end(), a.begin(), a.end());
            if (p[0] == 9 && *floodFrom < 0)
                *floodFrom = ms + 300;
        }
        if (*floodFrom >= 0 && ms >= *floodFrom && ms < *floodFrom + 60'000) {
            const Bytes f = flood();
            turn.send.insert(turn.send.end(), f.begin(), f.end());
        }
        return turn;
    };
}

struct Flood {
    const char* name;
    std::function<Bytes()> bytes;
};

std::vector<Flood> floods()
{
    auto rng = std::make_shared<std::mt19937>(9);
    auto counter = std::make_shared<std::uint8_t>(0);
    return {
        {"resets", [] { return Bytes(64, 0xFF); }},
        {"random bytes",
         [rng] {
             Bytes b(64);
             for (auto& x : b)
                 x = static_cast<std::uint8_t>((*rng)() & 0xFF);
             return b;
         }},
        // A time report and a Byte message about every 2 ms.
        {"bus messages",
         [counter] {
             const std::uint8_t n = (*counter)++;
             Bytes m = {26, 2, 0, 5, 3, 0x30, 0x50, 8, n, 1, n};
             std::uint8_t sum = 0;
             for (std::size_t i = 4; i < m.size(); ++i)
                 sum = static_cast<std::uint8_t>(sum + m[i]);
             m.push_back(sum);
             return m;
         }},
    };
}

TEST(HostilePeerOverPty, MonitorEndsOnTimeUnderAFlood)
{
    for (const Flood& flood : floods()) {
        SCOPED_TRACE(flood.name);
        PtyPeer peer(connectThenFlood(flood.bytes));
        std::string path;
        ASSERT_TRUE(peer.start(path));
        const auto r = runProgram({kLumoCliPath, "--port", path, "monitor", "--seconds", "1", "--no-color"}, {}, {},
                                  90);
        EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 500);
        EXPECT_NE(r.out, "");
        // Connecting takes well under a second; the flood runs on for a minute.
        EXPECT_LT(r.runMs, 4000);
        std::printf("[ %s ] monitor --seconds 1 ended after %lld ms\n", flood.name, r.runMs);
    }
}

TEST(HostilePeerOverPty, MonitorEndsOnASignalOrItsCountUnderAFlood)
{
    for (const Flood& flood : floods()) {
        SCOPED_TRACE(flood.name);
        for (int signal : {SIGTERM, SIGINT}) {
            PtyPeer peer(connectThenFlood(flood.bytes));
            std::string path;
            ASSERT_TRUE(peer.start(path));
            const auto r = runProgram({kLumoCliPath, "--port", path, "monitor", "--no-color"}, {}, {}, 90,
                                      SignalPlan{signal, 500, "\n"});
            EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 500);
            EXPECT_GE(r.msAfterSignal, 0);
            EXPECT_LT(r.msAfterSignal, 1000);
            std::printf("[ %s ] monitor ended %lld ms after signal %d\n", flood.name, r.msAfterSignal, signal);
        }
        PtyPeer peer(connectThenFlood(flood.bytes));
        std::string path;
        ASSERT_TRUE(peer.start(path));
        const auto r = runProgram({kLumoCliPath, "--port", path, "monitor", "--count", "5", "--no-color"}, {}, {}, 90);
        EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 500);
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5);
        EXPECT_LT(r.runMs, 4000);
    }
}

// Connects normally, but answers the firmware date and the line levels with one byte
// of their three.
TEST(HostilePeerOverPty, InfoSaysWhichAnswerCameCutShort)
{
    auto pending = std::make_shared<Bytes>();
    PtyPeer peer([pending](const Bytes& in, std::int64_t) {
        PtyPeer::Turn turn;
        for (const Bytes& p : PtyPeer::splitPackets(*pending, in)) {
            const Bytes a = answerTo(p, {10, 21}, {16, 64});
            turn.send.insert(turn.send.end(), a.begin(), a.end());
        }
        return turn;
    });
    std::string path;
    ASSERT_TRUE(peer.start(path));
    const auto r = runProgram({kLumoCliPath, "--port", path, "info"}, {}, {}, 30);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Firmware: nezjištěno\nSettings byte: 0x39 (comparator 3.90625 V, divider 50%)\n");
    EXPECT_NE(r.err.find("the firmware date answer came cut short: 1 of 3 bytes"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Chyba při čtení údajů o lince"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the line levels answer came cut short: 1 of 3 bytes"), std::string::npos) << r.err;
}

// Answers the ping, then hangs up.
TEST(HostilePeerOverPty, InfoSaysAHangUpOnce)
{
    auto pingAnsweredAt = std::make_shared<std::int64_t>(-1);
    auto pending = std::make_shared<Bytes>();
    PtyPeer peer([=](const Bytes& in, std::int64_t ms) {
        PtyPeer::Turn turn;
        for (const Bytes& p : PtyPeer::splitPackets(*pending, in)) {
            if (p[0] == 0 && *pingAnsweredAt < 0) {
                turn.send = {255};
                *pingAnsweredAt = ms;
            }
        }
        turn.hangUp = *pingAnsweredAt >= 0 && ms >= *pingAnsweredAt + 30;
        return turn;
    });
    std::string path;
    ASSERT_TRUE(peer.start(path));
    const auto r = runProgram({kLumoCliPath, "--port", path, "info"}, {}, {}, 30);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err.substr(0, 1000);
    EXPECT_NE(r.err.find("General IO error... (" + path + ": "), std::string::npos) << r.err.substr(0, 1000);
}

} // namespace
} // namespace lumo::test
