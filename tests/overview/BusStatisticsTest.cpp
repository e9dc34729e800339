/*
 * Tests the bus statistics: raw messages, each fed with a tick time, build per-sender rows (counts
 * by kind, damaged messages, rates, age, fade, device type) and line-wide load and status
 * counters, all read back through snapshots. The rate and load figures rest on SlidingCount, a
 * ring of time buckets tested first. The helpers rowOf, damaged and feed are shared by the tests
 * that follow. The last test checks that ReceiveFanOut hands each receive-log call on to every log
 * it holds.
 */
#include "OverviewFixtures.h"

#include "base/Clock.h"
#include "overview/BusStatistics.h"
#include "overview/SlidingCount.h"
#include "overview/StatsReport.h"
#include "overview/TrafficRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace lumo;
using namespace lumo::overview;
using overview::fixtures::Bytes;
using overview::fixtures::message;

namespace {

// Returns null when the snapshot has no row for the address; callers that dereference the result
// assume the sender has already been seen.
const SenderRow* rowOf(const StatisticsSnapshot& s, std::uint8_t address)
{
    const auto it = std::find_if(s.senders.begin(), s.senders.end(),
                                 [address](const SenderRow& r) { return r.address == address; });
    return it == s.senders.end() ? nullptr : &*it;
}

Bytes damaged(Bytes m)
{
    // Altering the last byte makes BusStatistics count the message as damaged, as the badMessages
    // expectations for 0x40 show.
    m.back() ^= 0x55;
    return m;
}

void feed(BusStatistics& stats, const Bytes& m, std::int64_t t = 0)
{
    // The fourth argument is the tick time offset by 1000, so the two times never coincide; none
    // of the tests that use feed read it back.
    stats.addMessage(m.data(), m.size(), t, 1000 + t);
}

TEST(SlidingCount, SumsTheBucketsOfAWindowAndForgetsWhatFellOut)
{
    // 100 ms buckets, a ring of 10 (1 s).
    struct Step {
        std::int64_t addAt;    // -1: nothing added
        std::uint64_t amount;
        std::int64_t now;
        std::int64_t window;
        std::uint64_t sum;
    };
    const std::vector<Step> steps = {
        {0, 5, 0, 1000, 5},
        {50, 1, 99, 1000, 6},      // same bucket
        {150, 2, 150, 100, 2},     // a window of one bucket: the current one only
        {-1, 0, 150, 1000, 8},
        {-1, 0, 1050, 1000, 2},    // bucket 0 has fallen out, bucket 1 not yet
        {-1, 0, 1150, 1000, 0},
        {120, 4, 1150, 1000, 0},   // older than the ring reaches back from its newest: dropped
        {5000, 1, 5000, 1000, 1},  // a gap longer than the ring empties it
        {4950, 3, 5000, 1000, 4},  // late within the ring: counted in its own bucket
        {-1, 0, 5000, 100, 1},
        {-1, 0, 5000, 60000, 4},   // windows are capped at the ring
    };
    // With 100 ms buckets and 10 slots, the window at now 1050 covers buckets 1 to 10 (100 to 1099
    // ms). That is why the 5 added at 0 is gone while the 2 added at 150 still counts. At 1150 the
    // newest bucket is 11, so the ring reaches back only to bucket 2, and an add at 120 (bucket 1)
    // is dropped.
    SlidingCount c(100, 10);
    for (const Step& s : steps) {
        if (s.addAt >= 0)
            c.add(s.addAt, s.amount);
        EXPECT_EQ(c.sum(s.now, s.window), s.sum) << "now " << s.now << " window " << s.window;
    }
    // Span: from the first bucket of the window (or the start) to now, at least a bucket.
    EXPECT_EQ(c.spanMs(5050, 1000, 0), 1000 - 50);
    // The counting start at 5000 is later than the window start, which leaves 50 ms; that is
    // raised to one whole bucket.
    EXPECT_EQ(c.spanMs(5050, 1000, 5000), 100);
    EXPECT_EQ(c.spanMs(5000, 1000, 5000), 100);
    // After clear no bucket holds anything, so even a window that previously summed to 4 reads 0.
    c.clear();
    EXPECT_EQ(c.sum(5000, 1000), 0u);
}

TEST(BusStatistics, CountsEachSendersMessagesByKind)
{
    BusStatistics stats;
    const std::vector<Bytes> traffic = {
        message(bus::kindDouble, 0x21, {1, 0, 0, 0xAC, 0x41}),
        message(bus::kindDouble, 0x21, {1, 0, 0, 0xAC, 0x41}),
        message(bus::kindWait, 0x21, {200}),
        message(bus::kindDouble, 0x21, {2, 0, 0, 0, 0}),
        message(bus::kindRepeatNA, 0x21, {}),
        message(bus::kindWait, 0x21, {10}),
        message(bus::kindError, 0x21, {7}),
        message(bus::kindExtended, 0x40, {2, 0, 0, 0, 0xAC, 0x41}),
        message(bus::kindExtended, 0x40, {3, 0, 1, 0, 0, 0}),
        damaged(message(bus::kindByte, 0x40, {1, 1})),
        message(0x1F, 0x30, {1, 2, 3}),
        {bus::kindDouble, 0xFE}, // too short to name a sender: the line only
    };
    std::size_t bytes = 0;
    for (const Bytes& m : traffic) {
        feed(stats, m);
        bytes += m.size();
    }
    // A message shorter than its length byte claims is damaged, too.
    Bytes cut = message(bus::kindLong, 0x40, {5, 1, 2, 3, 4});
    // The Long message claims five data bytes but is cut to 8 bytes. That makes it the second
    // damaged message of 0x40, next to the altered Byte message.
    cut.resize(8);
    feed(stats, cut);
    bytes += cut.size();

    struct Expect {
        std::uint8_t address;
        std::uint64_t messages, wait, error, repeatNA, damaged;
        const char* kinds;
    };
    // Rows are compared by index, so the snapshot must list senders in ascending address order.
    // Within a row, the kinds text puts higher counts first.
    const std::vector<Expect> expected = {
        {0x21, 7, 2, 1, 1, 0, "Double 3, Wait 2, RepeatNA 1, Error 1"},
        {0x30, 1, 0, 0, 0, 0, "??? 1"},
        {0x40, 4, 0, 0, 0, 2, "Extended 2, Byte 1, Long 1"},
    };
    const StatisticsSnapshot s = stats.snapshot(0);
    ASSERT_EQ(s.senders.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expect& e = expected[i];
        const SenderRow& r = s.senders[i];
        EXPECT_EQ(r.address, e.address);
        EXPECT_EQ(r.messages, e.messages) << int(e.address);
        EXPECT_EQ(r.count(bus::kindWait), e.wait) << int(e.address);
        EXPECT_EQ(r.count(bus::kindError), e.error) << int(e.address);
        EXPECT_EQ(r.count(bus::kindRepeatNA), e.repeatNA) << int(e.address);
        EXPECT_EQ(r.badMessages, e.damaged) << int(e.address);
        EXPECT_EQ(kindCountsText(r), e.kinds);
    }
    // The 12 listed messages plus the cut one give 13. The line total includes messages that name
    // no sender or are damaged.
    EXPECT_EQ(s.load.messages, traffic.size() + 1);
    EXPECT_EQ(s.load.bytes, bytes);
}

// A thermostat-like sender every 100 ms (11-byte Doubles) and a slow one every second,
// for 20 s, then silence; read at several moments on the virtual clock.
TEST(BusStatistics, RatesAndLineLoadFollowTheVirtualClock)
{
    base::VirtualClock clock(0);
    clock.setLocalBaseMs(1'700'000'000'000);
    BusStatistics stats;
    // The recorder stamps each message with the virtual clock and forwards it to stats; the null
    // third argument leaves it no other destination.
    TrafficRecorder recorder(clock, &stats, nullptr);
    std::multimap<std::int64_t, std::uint8_t> schedule;
    for (std::int64_t t = 0; t < 20000; t += 100)
        schedule.emplace(t, 0x21);
    for (std::int64_t t = 0; t < 20000; t += 1000)
        schedule.emplace(t, 0x22);
    auto fed = schedule.begin();
    // Feeds every scheduled message up to nowMs, moving the clock to each message's own time
    // first. Afterwards the clock is moved to nowMs itself, so the snapshot is taken at that
    // moment.
    auto runTo = [&](std::int64_t nowMs) {
        for (; fed != schedule.end() && fed->first <= nowMs; ++fed) {
            clock.advanceUs(fed->first * 1000 - clock.nowUs());
            const Bytes m = message(bus::kindDouble, fed->second, {1, 0, 0, 0xAC, 0x41});
            recorder.LogBusMessage(m.data(), m.size(), -1);
        }
        clock.advanceUs(nowMs * 1000 - clock.nowUs());
    };

    // Multiplying a byte rate by this gives percent of line capacity.
    const double byteLoad = 100.0 / kLineBytesPerSecond; // % for one byte a second
    struct Case {
        std::int64_t now;
        double rate21, rate22;
        double loadShort, loadLong;
        std::int64_t age21;
    };
    // Rates count whole 100 ms buckets back from the current one, over the time they
    // cover; before 10 s only over the time since counting started.
    const std::vector<Case> cases = {
        {1950, 20 / 1.95, 2 / 1.95, 11 * 11 / 0.95 * byteLoad, 11 * 22 / 1.95 * byteLoad, 50},
        {15050, 100 / 9.95, 10 / 9.95, 11 * 11 / 0.95 * byteLoad, 11 * 110 / 9.95 * byteLoad, 50},
        {25000, 49 / 9.9, 4 / 9.9, 0.0, 11 * 53 / 9.9 * byteLoad, 5100},
        {40000, 0.0, 0.0, 0.0, 0.0, 20100},
    };
    for (const Case& c : cases) {
        runTo(c.now);
        const StatisticsSnapshot s = stats.snapshot(clock.tickMs());
        const SenderRow* r21 = rowOf(s, 0x21);
        const SenderRow* r22 = rowOf(s, 0x22);
        ASSERT_TRUE(r21 && r22);
        EXPECT_NEAR(r21->ratePerSecond, c.rate21, 0.01) << c.now;
        EXPECT_NEAR(r22->ratePerSecond, c.rate22, 0.01) << c.now;
        EXPECT_NEAR(s.load.loadShort, c.loadShort, 0.01) << c.now;
        EXPECT_NEAR(s.load.loadLong, c.loadLong, 0.01) << c.now;
        EXPECT_EQ(r21->ageMs, c.age21) << c.now;
        // Last seen in wall-clock time.
        EXPECT_EQ(r21->lastSeenWallMs, 1'700'000'000'000 + std::min<std::int64_t>(c.now / 100 * 100, 19900));
    }
}

TEST(BusStatistics, SaturatedLineReadsAsFullLoad)
{
    // 5 760 bytes a second are what 57 600 Bd carry at ten bits a byte.
    BusStatistics stats;
    const Bytes m = message(bus::kindLong, 0x21, {1, 2, 3, 4, 5}); // 11 bytes
    std::int64_t t = 0;
    // About 5236 messages of 11 bytes, spaced about 1.91 ms apart, fill 10 s. The spacing t is
    // computed after i is incremented, so the first message is fed at 0.
    for (int i = 0; i < 5760 * 10 / 11; ++i, t = i * 11 * 1000 / 5760)
        feed(stats, m, t);
    const StatisticsSnapshot s = stats.snapshot(10000);
    EXPECT_NEAR(s.load.loadLong, 100.0, 1.0);
    EXPECT_NEAR(s.load.loadShort, 100.0, 2.0);
}

TEST(BusStatistics, LearnsTheDeviceTypeFromIntactCfgIdAnswers)
{
    const base::NameTables tables = fixtures::sampleTables();
    BusStatistics stats;
    struct Step {
        Bytes m;
        const char* typeOf21; // after the message
    };
    // Until a usable answer arrives the type text is empty. Damaged, too short, request-kind and
    // first-byte-21 answers leave it unchanged, and an answer from 0x22 touches only 0x22's row. A
    // code with no table entry shows as four hex digits in parentheses, e.g. 0x0199 as "(0199)".
    const std::vector<Step> steps = {
        {message(bus::kindDouble, 0x21, {1, 0, 0, 0, 0}), ""},
        // Low byte first; the last table entry with the code names it.
        {message(bus::kindConfigAnswer, 0x21, {10, 0x10, 0x00}), "Termostat II"},
        {damaged(message(bus::kindConfigAnswer, 0x21, {10, 0x20, 0x00})), "Termostat II"},
        {message(bus::kindConfigAnswer, 0x21, {10, 0x20}), "Termostat II"}, // no room for both bytes
        {message(bus::kindConfig, 0x21, {10, 0x20, 0x00}), "Termostat II"}, // a request, not an answer
        {message(bus::kindConfigAnswer, 0x21, {21, 0x20, 0x00, 0x00}), "Termostat II"},
        {message(bus::kindConfigAnswer, 0x22, {10, 0x20, 0x00}), "Termostat II"}, // another sender
        {message(bus::kindConfigAnswer, 0x21, {10, 0x99, 0x01, 1, 2, 3, 4}), "(0199)"},
    };
    for (const Step& s : steps) {
        feed(stats, s.m);
        const StatisticsSnapshot snap = stats.snapshot(0);
        EXPECT_EQ(deviceTypeText(*rowOf(snap, 0x21), tables), s.typeOf21);
    }
    const StatisticsSnapshot snap = stats.snapshot(0);
    EXPECT_EQ(deviceTypeText(*rowOf(snap, 0x22), tables), "Rele");
    // With empty tables even a known code falls back to its hex form.
    EXPECT_EQ(deviceTypeText(*rowOf(snap, 0x22), base::NameTables{}), "(0020)");
}

TEST(BusStatistics, StatusLinesCountForTheLineAndCollisionsForTheirPlace)
{
    BusStatistics stats;
    // Collision lines count for the line whether or not their place parses. Only the line with
    // place 21 creates a row. The success, unknown-answer and iButton lines change none of the
    // counters checked here.
    for (const char* line : {"Buffer full", "Buffer full", "Kolize: Místo=21 Komu=02 Pocatek=03 Konec=04 Zprac=05 Data=AABB",
                             "Kolize: Místo=?? Komu=?? Pocatek=?? Konec=?? Zprac=??", "Zkrat na lince D", "Chyba čtení",
                             "Reset", "Úspěch", "Neznámá odpověď:10", "iButton: 01 02 03 04 05 06"})
        stats.addStatusLine(line, 0);
    const StatisticsSnapshot s = stats.snapshot(0);
    EXPECT_EQ(s.load.bufferFull, 2u);
    EXPECT_EQ(s.load.collisions, 2u);
    EXPECT_EQ(s.load.shortCircuits, 1u);
    EXPECT_EQ(s.load.readErrors, 1u);
    EXPECT_EQ(s.load.resets, 1u);
    EXPECT_EQ(s.load.messages, 0u);
    ASSERT_EQ(s.senders.size(), 1u); // the place of a collision shows even before it speaks
    EXPECT_EQ(s.senders[0].address, 0x21);
    EXPECT_EQ(s.senders[0].collisions, 1u);
    EXPECT_EQ(s.senders[0].messages, 0u);

    const std::vector<std::pair<const char*, int>> places = {
        {"Kolize: Místo=0A Komu=02 Pocatek=03 Konec=04 Zprac=05", 0x0A},
        {"Kolize: Místo=fe Komu=02", 0xFE},
        {"Kolize: Místo=?? Komu=??", -1},
        {"Kolize: Místo=1", -1},
        {"Kolize:", -1},
        {"Buffer full", -1},
    };
    for (const auto& [line, place] : places) {
        const auto got = collisionPlace(line);
        EXPECT_EQ(got ? int(*got) : -1, place) << line;
    }
}

TEST(BusStatistics, SilentSendersFadeAfterTheChosenTime)
{
    // Fade stays 0 up to the chosen time, then rises linearly to 1 over kFadeSpanMs and stays
    // there.
    const std::vector<std::pair<std::int64_t, double>> fades = {
        {0, 0.0}, {5000, 0.0}, {5000 + kFadeSpanMs / 2, 0.5}, {5000 + kFadeSpanMs, 1.0}, {60000, 1.0}};
    for (const auto& [age, fade] : fades)
        EXPECT_DOUBLE_EQ(fadeLevel(age, 5000), fade) << age;

    BusStatistics stats;
    feed(stats, message(bus::kindByte, 0x21, {1, 1}), 1000);
    feed(stats, message(bus::kindByte, 0x22, {1, 1}), 6000);
    // 0x21 is 6000 ms old, which is 1000 ms past the 5000 fade start. The 0.5 expectation
    // therefore holds only while kFadeSpanMs is 2000.
    const StatisticsSnapshot s = stats.snapshot(7000, 5000);
    EXPECT_EQ(rowOf(s, 0x21)->ageMs, 6000);
    EXPECT_DOUBLE_EQ(rowOf(s, 0x21)->fade, 0.5);
    EXPECT_DOUBLE_EQ(rowOf(s, 0x22)->fade, 0.0);
}

TEST(BusStatistics, ResetStartsCountingAgain)
{
    BusStatistics stats;
    for (int i = 0; i < 50; ++i)
        feed(stats, message(bus::kindByte, 0x21, {1, 1}), i * 100);
    stats.addStatusLine("Buffer full", 4000);
    // Clears rows, status counters and load, and starts counting again from 5000.
    stats.reset(5000);
    StatisticsSnapshot s = stats.snapshot(5000);
    EXPECT_TRUE(s.senders.empty());
    EXPECT_EQ(s.load.messages, 0u);
    EXPECT_EQ(s.load.bufferFull, 0u);
    EXPECT_EQ(s.load.loadLong, 0.0);
    // The rate after a reset is over the time since the reset.
    feed(stats, message(bus::kindByte, 0x21, {1, 1}), 5500);
    s = stats.snapshot(6000);
    // One message in the 1000 ms between the reset and the snapshot gives exactly 1 per second.
    EXPECT_NEAR(rowOf(s, 0x21)->ratePerSecond, 1.0, 1e-9);
}

} // namespace

namespace {

// Everything the receive loop says reaches every log behind the fan-out, in order.
TEST(ReceiveFanOut, PassesEveryCallOnToEachLog)
{
    // Records each call as text so the order and arguments seen by each log can be compared.
    struct Recording final : lumo::link::ReceiveLog {
        std::vector<std::string> calls;
        void LogBusMessage(const std::uint8_t*, std::size_t count, std::int32_t hwDelta) override
        {
            calls.push_back("msg " + std::to_string(count) + " " + std::to_string(hwDelta));
        }
        void AppendLogLine(std::string_view text) override { calls.push_back("line " + std::string(text)); }
        void ScrollToEnd() override { calls.push_back("scroll"); }
        void linkClosed(std::string_view text) override { calls.push_back("closed " + std::string(text)); }
    };
    Recording first, second;
    // The null entry between the two logs must be skipped, since both real logs still receive
    // every call.
    lumo::overview::ReceiveFanOut fanOut{&first, nullptr, &second};
    const Bytes m = message(lumo::bus::kindByte, 0x21, {1, 1});
    fanOut.LogBusMessage(m.data(), m.size(), 18);
    fanOut.AppendLogLine("Reset");
    fanOut.ScrollToEnd();
    fanOut.linkClosed("Chyba FTDI");
    // The Byte message with two data bytes is 8 bytes long, and 18 is passed through unchanged as
    // the hardware delta.
    const std::vector<std::string> expected = {"msg 8 18", "line Reset", "scroll", "closed Chyba FTDI"};
    EXPECT_EQ(first.calls, expected);
    EXPECT_EQ(second.calls, expected);
}

} // namespace
