/*
 * Tests of the host side of the configurator protocol, run against a simulated device on a virtual
 * clock. The fixture opens the link before each test. Tests inject bytes into the host's receive
 * stream or arm a one-shot fault for the next request of a packet kind, then call the protocol
 * functions. They check return values, the caller's buffer, `LastShortResponse`, the bytes left
 * queued, the driver's recorded calls, prompter boxes and elapsed virtual time. The cases cover
 * `PrectiPrikaz` for each response code, `WaitForResponse`, the request helpers, `ComparatorLevel`
 * rounding, and closing and sending on a link whose device is gone.
 */
#include "link/SimLinkFixture.h"

#include <functional>
#include <limits>

namespace lumo::test {
namespace {

using namespace lumo::link;

// A bus message of kind 10 whose single data byte is the wait time in ms; the wait-message tests
// use it to stretch or test `WaitForResponse`.
Bytes waitMessage(std::uint8_t ms) { return sim::buildBusMessage(10, 1, 2, 0, {ms}); }

// Prepends a response code to a payload, as the device sends a response to the host; `withCode(5,
// busMsg)` is 5 followed by the bus message.
Bytes withCode(std::uint8_t code, const Bytes& rest)
{
    Bytes b;
    b.reserve(rest.size() + 1);
    b.push_back(code);
    for (std::uint8_t x : rest)
        b.push_back(x);
    return b;
}

class HostProtocolTest : public SimLinkTest {
protected:
    // Every test starts with an open link; tests that need a closed one call `CloseLink`
    // themselves.
    void SetUp() override { open(); }
};

// Every response code: what PrectiPrikaz returns, what the caller's buffer holds, and
// how many bytes of the injected stream are left behind.
TEST_F(HostProtocolTest, PrectiPrikazReadsEachResponseByItsTable)
{
    // A bus message with two data bytes; its length byte decides how much `PrectiPrikaz` reads
    // after code 5.
    const Bytes busMsg = sim::buildBusMessage(3, 0x10, 0x20, 0, {1, 7});
    // Bytes 1 to 33, so a byte dropped or shifted in the code-13 block changes the buffer
    // comparison.
    Bytes thirtyThree(33);
    for (std::size_t i = 0; i < thirtyThree.size(); ++i)
        thirtyThree[i] = static_cast<std::uint8_t>(i + 1);
    struct Case {
        const char* name;
        Bytes in;
        Bytes buffer; // expected prefix of the buffer
        // Bytes still queued after the read, e.g. `{1, 0x99}`: code 1 has no payload, so 0x99
        // stays and `left` is 1.
        std::uint32_t left;
    };
    // Codes 11, 13, 15, 17 and 23 store their own code in `buffer[0]` before the payload, while 5,
    // 8, 9, 10, 16, 24 and 27 store only the payload; codes without payload check no buffer bytes.
    // For 23 the flag picks the read: `{23, 2, 0, …}` stops after the flag, leaving 2 bytes, while
    // flag 1 reads the 2 announced bytes.
    const std::vector<Case> cases{
        {"ack leaves next byte", {1, 0x99}, {}, 1},
        {"success", {2}, {}, 0},
        {"failure", {3}, {}, 0},
        {"4", {4}, {}, 0},
        {"nothing more", {6, 0x99}, {}, 1},
        {"12", {12}, {}, 0},
        {"reset", {255}, {}, 0},
        {"bus message", withCode(5, busMsg), busMsg, 0},
        {"one byte", {8, 0x42, 0x99}, {0x42}, 1},
        {"iButton", {9, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, 0},
        {"firmware date", {10, 21, 4, 13}, {21, 4, 13}, 0},
        {"counted 11", {11, 2, 0xA, 0xB, 0x99}, {11, 2, 0xA, 0xB}, 1},
        {"config data", {15, 2, 2, 0x30}, {15, 2, 2, 0x30}, 0},
        {"collision", {17, 7, 1, 2, 3, 4, 5, 0xAA, 0xBB}, {17, 7, 1, 2, 3, 4, 5, 0xAA, 0xBB}, 0},
        {"block 13", withCode(13, thirtyThree), withCode(13, thirtyThree), 0},
        {"line levels", {16, 100, 50, 60}, {100, 50, 60}, 0},
        {"flag 0 reads no data", {23, 2, 0, 0x77, 0x88}, {23, 2, 0}, 2},
        {"flag set reads n", {23, 2, 1, 0x77, 0x88}, {23, 2, 1, 0x77, 0x88}, 0},
        {"four bytes", {24, 1, 2, 3, 4}, {1, 2, 3, 4}, 0},
        {"search progress", {27, 0x21, 1}, {0x21, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Purging between cases keeps leftovers of one case out of the next one's `left` count.
        PurgeLink(link);
        dev.injectHostBytes(c.in);
        PacketBuffer buffer{};
        EXPECT_EQ(PrectiPrikaz(link, buffer), c.in[0]);
        // Only the prefix as long as the expected bytes is compared; the rest of the buffer is not
        // checked.
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(c.buffer.size())), c.buffer);
        EXPECT_EQ(link.BytesWaiting(), c.left);
    }
    // Trailing bytes after a known code never raise a box.
    EXPECT_TRUE(prompter.messages().empty());
}

// A payload that does not arrive in full is reported as such, with what came against
// what was announced.
TEST_F(HostProtocolTest, PrectiPrikazTellsACutShortPayload)
{
    const Bytes busMsg = sim::buildBusMessage(3, 0x10, 0x20, 0, {1, 7});
    struct Case {
        Bytes in;
        // Counts are of bytes after the code, header included. `{23, 2, 1, 0x77}` got 3 of 2
        // header plus 2 data, i.e. 4. `{5, 3, 1, 2, 9, 0, 1}` got 6 of the 9 its length byte
        // announces. `{5, 3, 1}` got 2 of the 4-byte header.
        int got, expected; // expected -1: complete
    };
    const std::vector<Case> cases{
        {{2}, 0, -1},
        {withCode(5, busMsg), 0, -1},
        {{5, 3, 1}, 2, 4},
        {{5, 3, 1, 2, 9, 0, 1}, 6, 9},
        {{8}, 0, 1},
        {{9, 1, 2}, 2, 6},
        {{10, 21}, 1, 3},
        {{10, 21, 4, 13}, 0, -1},
        {{11}, 0, 1},
        {{15, 2, 2}, 2, 3},
        {{17, 7, 1, 2, 3}, 4, 8},
        {{13, 1, 2}, 2, 33},
        {{16, 100}, 1, 3},
        {{16, 100, 50, 60}, 0, -1},
        {{23, 2}, 1, 2},
        {{23, 2, 1, 0x77}, 3, 4},
        {{23, 2, 0}, 0, -1},
        {{24, 1, 2, 3}, 3, 4},
        {{25}, 0, 1},
        {{26, 0x34}, 1, 2},
        {{27}, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        PurgeLink(link);
        // Resetting the record lets a complete case show code -1 instead of the previous case's
        // short read.
        link.clearShortResponse();
        dev.injectHostBytes(c.in);
        PacketBuffer buffer{};
        bool complete = false;
        EXPECT_EQ(PrectiPrikaz(link, buffer, complete), c.in[0]);
        EXPECT_EQ(complete, c.expected < 0);
        if (c.expected < 0) {
            EXPECT_EQ(link.LastShortResponse.code, -1);
        } else {
            EXPECT_EQ(link.LastShortResponse.code, c.in[0]);
            EXPECT_EQ(link.LastShortResponse.got, c.got);
            EXPECT_EQ(link.LastShortResponse.expected, c.expected);
        }
    }
}

// An answer cut short is no answer: the requests take their time-out path instead of
// reading the missing bytes as zeros.
TEST_F(HostProtocolTest, AnswersCutShortAreNoAnswers)
{
    PacketBuffer buffer{};
    // A firmware date with two of its three bytes: the wait fails within its 20 ms rather than
    // accepting a zero-filled date.
    dev.injectHostBytes({10, 21});
    EXPECT_FALSE(WaitForResponse(link, 10, 20, buffer));

    // The next line-levels request gets a cut-short answer; `ReadLineLevels` fails with the
    // line-read box and records the response code.
    dev.failNext({sim::FaultKind::CutShort, 0, 0, 0, 2}, pktLineLevels);
    LineLevels levels;
    EXPECT_FALSE(ReadLineLevels(link, levels));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kLineReadErrorText});
    EXPECT_EQ(link.LastShortResponse.code, rspLineLevels);

    prompter.clear();
    dev.failNext({sim::FaultKind::CutShort, 0, 0, 0, 3}, pktReadData);
    std::uint8_t data = 0xEE;
    // Unlike line levels, a short config answer leaves the output byte untouched and shows no box.
    EXPECT_FALSE(ReadConfigData(link, 2, 1, &data));
    EXPECT_EQ(data, 0xEE);
    EXPECT_TRUE(prompter.records.empty());
    EXPECT_EQ(link.LastShortResponse.code, rspConfigData);

    // Whole answers still count.
    EXPECT_TRUE(ReadLineLevels(link, levels));
    EXPECT_TRUE(ReadConfigData(link, 2, 1, &data));
    EXPECT_EQ(data, dev.settingsByte());
}

// A device that is gone fails every status query: a timed read or a wait stops at the
// first failure and reports it once, not once per turn of its loop.
TEST_F(HostProtocolTest, WaitsEndAtTheFirstDriverError)
{
    struct Case {
        const char* name;
        std::function<void()> wait;
    };
    std::uint8_t bytes[4];
    PacketBuffer buffer{};
    const std::vector<Case> cases{
        {"ReadUpTo", [&] { EXPECT_EQ(ReadUpTo(link, bytes, 4, 100), 0); }},
        {"ReadWithin", [&] { EXPECT_GE(ReadWithin(link, bytes, 4, 100), 95); }},
        {"WaitForResponse", [&] { EXPECT_FALSE(WaitForResponse(link, 255, 100, buffer)); }},
    };
    // Unplugged once for all cases; each wait must fail at its first status query.
    dev.unplug();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        const std::int64_t start = clock.tickMs();
        c.wait();
        EXPECT_EQ(prompter.messages(), std::vector<std::string>{"FT_GetStatus - General IO error..."});
        // Under 5 ms of virtual time shows the wait did not run on to its 100 ms budget after the
        // error.
        EXPECT_LT(clock.tickMs() - start, 5);
    }
}

TEST_F(HostProtocolTest, PrectiPrikazWithNothingWaitingReturnsMinusOne)
{
    PacketBuffer buffer{};
    EXPECT_EQ(PrectiPrikaz(link, buffer), -1);
}

TEST_F(HostProtocolTest, SideEffectsOfBufferFullAndTimeDelta)
{
    PacketBuffer buffer{};
    // Code 7 carries no payload; it only sets the pending buffer-full flag.
    dev.injectHostBytes({7});
    EXPECT_EQ(PrectiPrikaz(link, buffer), 7);
    EXPECT_TRUE(link.BufferFullPending);

    // The two bytes are low then high: 0x34, 0x12 gives `HWDelta` 0x1234, 4660.
    dev.injectHostBytes({26, 0x34, 0x12});
    EXPECT_EQ(PrectiPrikaz(link, buffer), 26);
    EXPECT_EQ(link.HWDelta, 0x1234);

    // One byte missing: the delta is gone and the short read leaves no error behind.
    link.LastErrorText = "earlier";
    // With one byte of two, `HWDelta` becomes -1 and the earlier error text is cleared.
    dev.injectHostBytes({26, 0x34});
    EXPECT_EQ(PrectiPrikaz(link, buffer), 26);
    EXPECT_EQ(link.HWDelta, -1);
    EXPECT_EQ(link.LastErrorText, "");
}

TEST_F(HostProtocolTest, ShortFixedPayloadsClearTheLinkErrorAndKeepTheRest)
{
    struct Case {
        Bytes in;
        Bytes buffer;
    };
    // Each fixed payload is cut short: code 8 gets none of 1 byte, 9 two of 6, 10 one of 3, 25
    // none. Bytes that arrived are copied and the rest of the buffer keeps 0xEE.
    for (const auto& c : std::vector<Case>{{{8}, {0xEE}}, {{9, 1, 2}, {1, 2, 0xEE}}, {{10, 21}, {21, 0xEE}}, {{25}, {}}}) {
        SCOPED_TRACE(int(c.in[0]));
        PacketBuffer buffer{};
        buffer.fill(0xEE);
        link.LastErrorText = "earlier";
        dev.injectHostBytes(c.in);
        EXPECT_EQ(PrectiPrikaz(link, buffer), c.in[0]);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(c.buffer.size())), c.buffer);
        EXPECT_EQ(link.LastErrorText, "");
    }
}

TEST_F(HostProtocolTest, UnknownResponseShowsItsBytesAndPurgesBothQueues)
{
    struct Case {
        Bytes in;
        std::string shown;
    };
    // The shown text is each byte, code first, as a space and two upper-case hex digits: 200 is "
    // C8".
    for (const auto& c : std::vector<Case>{{{0}, " 00"}, {{14, 0xAB, 0xCD}, " 0E AB CD"}, {{200, 1}, " C8 01"}}) {
        prompter.clear();
        driver.clearCalls();
        dev.injectHostBytes(c.in);
        PacketBuffer buffer{};
        EXPECT_EQ(PrectiPrikaz(link, buffer), c.in[0]);
        ASSERT_EQ(prompter.records.size(), 1u);
        EXPECT_EQ(prompter.records[0].kind, base::PromptKind::Plain);
        EXPECT_EQ(prompter.records[0].text, std::string(kUnknownResponsePrefix) + c.shown);
        // Read calls are dropped from the list so the closing purges can be checked in order: 2,
        // then 1.
        const auto calls = callsWithout("read");
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[calls.size() - 2], "purge 2");
        EXPECT_EQ(calls.back(), "purge 1");
    }
}

TEST_F(HostProtocolTest, UnknownResponseTextIsCutTo255BytesAndTheQueueEmptied)
{
    // An unknown code 0x99 followed by 2999 bytes: the box text stops at 255 characters while the
    // whole queue is still emptied.
    Bytes flood(3000, 0x5A);
    flood[0] = 0x99;
    dev.injectHostBytes(flood);
    PacketBuffer buffer{};
    EXPECT_EQ(PrectiPrikaz(link, buffer), 0x99);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].size(), 255u);
    EXPECT_EQ(link.BytesWaiting(), 0u);
}

// A bus message whose length byte is below 4 announces no body: nothing more is read
// (no negative count reaches the driver) and the next byte is a fresh code.
TEST_F(HostProtocolTest, BusMessageWithLengthBelowFourReadsOnlyItsHeader)
{
    for (std::uint8_t length : {0, 1, 3}) {
        SCOPED_TRACE(int(length));
        PurgeLink(link);
        driver.clearCalls();
        // Header bytes 10, 1, 2 and the length, then 0x77, which must stay queued as the next
        // code.
        dev.injectHostBytes({5, 10, 1, 2, length, 0x77});
        PacketBuffer buffer{};
        buffer.fill(0xEE);
        EXPECT_EQ(PrectiPrikaz(link, buffer), 5);
        // Four header bytes are stored and the fifth keeps its fill, since no body is read.
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5), (Bytes{10, 1, 2, length, 0xEE}));
        EXPECT_EQ(link.BytesWaiting(), 1u);
        // A zero-length read would mean the body count was computed and sent to the driver.
        for (const auto& c : driver.calls())
            EXPECT_NE(c, "read 0");
    }
}

TEST_F(HostProtocolTest, BusMessageCutShortReturnsWithinItsBudget)
{
    const Bytes msg = sim::buildBusMessage(3, 0x10, 0x20, 0, {1, 7});
    // A code-5 header of five bytes whose length byte announces more, with the body never sent.
    dev.injectHostBytes({5, msg[0], msg[1], msg[2], msg[3], msg[4]});
    PacketBuffer buffer{};
    const std::int64_t start = clock.tickMs();
    EXPECT_EQ(PrectiPrikaz(link, buffer), 5);
    // The extra 10 ms over the 200 ms budget allows for the clock's step.
    EXPECT_LE(clock.tickMs() - start, 210); // virtual time: the 200 ms budget ends the wait
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5), Bytes(msg.begin(), msg.begin() + 5));
}

// A response that comes at the line's pace is read as soon as its last byte is in, and
// waiting for it costs a few wake-ups, not one every 0.1 ms.
TEST_F(HostProtocolTest, TimedReadsWaitForTheLineTimeOfTheMissingBytes)
{
    // At 57600 baud one byte of 10 bits takes about 174 µs, the figure used below.
    dev.setLineRate(57600);
    clock.setAutoStepUs(0); // time passes only while the reader sleeps
    Bytes data(40);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    const Bytes msg = sim::buildBusMessage(3, 0x10, 0x20, 0, data);
    const std::int64_t start = clock.nowUs();
    dev.injectHostBytes(withCode(5, msg));
    clock.advanceUs(200); // the response code is in
    PacketBuffer buffer{};
    const long sleeps = clock.sleeps();
    EXPECT_EQ(PrectiPrikaz(link, buffer), 5);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(msg.size())), msg);
    // The message plus its code byte at 174 µs each, with 2 ms slack for the reader's wake-ups.
    const std::int64_t lineUs = static_cast<std::int64_t>(msg.size() + 1) * 174;
    EXPECT_LE(clock.nowUs() - start, lineUs + 2000);
    // Ten sleeps at most shows the reader sleeps for the line time of the missing bytes rather
    // than polling in short steps.
    EXPECT_LE(clock.sleeps() - sleeps, 10);
}

TEST_F(HostProtocolTest, WaitForResponseConsumesOtherResponsesWithTheirSideEffects)
{
    // A time report of 0x10, then codes 7 and 2, then a bus message and the awaited 255. The wait
    // consumes all of them and keeps their side effects.
    dev.injectHostBytes({26, 0x10, 0x00, 7, 2});
    dev.injectHostBytes(withCode(5, sim::buildBusMessage(3, 1, 2, 0, {1, 1})));
    dev.injectHostBytes({255});
    PacketBuffer buffer{};
    EXPECT_TRUE(WaitForResponse(link, 255, 50, buffer));
    EXPECT_EQ(link.HWDelta, 0x10);
    EXPECT_TRUE(link.BufferFullPending);
    EXPECT_EQ(link.BytesWaiting(), 0u);
}

// A configurator Wait message (kind 10, wait time in byte 5) extends the budget to the
// wait time, counted from the start of the wait, and is never the awaited answer.
TEST_F(HostProtocolTest, WaitMessageExtendsTheBudget)
{
    struct Case {
        std::uint8_t waitMs;
        std::int64_t answerAfterMs;
        bool answered;
    };
    // Without a wait message the 50 ms budget holds: an answer at 40 ms counts, one at 80 ms does
    // not. A 200 ms wait message moves the end to 200 ms from the start: 150 counts, 250 does not.
    for (const auto& c : std::vector<Case>{{0, 40, true}, {0, 80, false}, {200, 150, true}, {200, 250, false}}) {
        SCOPED_TRACE(std::to_string(c.waitMs) + "/" + std::to_string(c.answerAfterMs));
        PurgeLink(link);
        if (c.waitMs)
            dev.injectHostBytes(withCode(5, waitMessage(c.waitMs)));
        // Delays the device's answer to the ping sent next by the case's time.
        dev.failNext({sim::FaultKind::Delay, c.answerAfterMs}, pktPing);
        SendPacket(link, makePacket({pktPing, 2}));
        PacketBuffer buffer{};
        EXPECT_EQ(WaitForResponse(link, 255, 50, buffer), c.answered);
    }
}

TEST_F(HostProtocolTest, WaitMessageIsNotTheAwaitedBusMessage)
{
    dev.injectHostBytes(withCode(5, waitMessage(20)));
    PacketBuffer buffer{};
    // Awaiting code 5, the wait message, itself a code-5 response, still does not end the wait.
    EXPECT_FALSE(WaitForResponse(link, 5, 50, buffer));
}

TEST_F(HostProtocolTest, PingResults)
{
    // 0 on success; the sent packet is the ping command and its total length 2.
    EXPECT_EQ(Ping(link), 0);
    EXPECT_EQ(dev.hostPackets(), (std::vector<Bytes>{{0, 2}}));

    dev.failNext({sim::FaultKind::Drop}, pktPing);
    // -2 when the answer never comes.
    EXPECT_EQ(Ping(link), -2);

    CloseLink(link);
    dev.clearRecords();
    // -1 on a closed link, with nothing sent and no box.
    EXPECT_EQ(Ping(link), -1);
    EXPECT_TRUE(dev.hostBytes().empty());
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(HostProtocolTest, ReadConfigDataChecksTheEchoedAddress)
{
    dev.setSettingsByte(0x30);
    std::uint8_t x = 0;
    EXPECT_TRUE(ReadConfigData(link, 2, 1, &x));
    EXPECT_EQ(x, 0x30);
    // Command 20, total packet length 4, then the two address bytes; the same length rule gives
    // `{0, 2}` for a ping.
    EXPECT_EQ(dev.hostPackets(), (std::vector<Bytes>{{20, 4, 2, 1}}));
    const auto calls = callsWithout("read");
    ASSERT_GE(calls.size(), 3u);
    // Both queues are purged before the request is written.
    EXPECT_EQ(calls[0], "purge 2");
    EXPECT_EQ(calls[1], "purge 1");
    EXPECT_EQ(calls[2], "write 4");

    // Answer [15, 2, 3, x]: another address.
    dev.failNext({sim::FaultKind::Corrupt, 0, 2, 0x01}, pktReadData);
    EXPECT_FALSE(ReadConfigData(link, 2, 1, &x));
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].text, kReadDataErrorText);
    EXPECT_EQ(prompter.records[0].buttons, base::PromptButtons::Abort);

    // No answer: false without a box.
    prompter.clear();
    // A lost answer fails quietly, unlike a wrong one.
    dev.failNext({sim::FaultKind::Drop}, pktReadData);
    EXPECT_FALSE(ReadConfigData(link, 2, 1, &x));
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(HostProtocolTest, ReadLineLevelsCorrectsTheSecondLevel)
{
    struct Case {
        std::uint8_t b0, b1, b2;
        double first, second, third;
    };
    // Each byte scales by 0.1171875 (100 gives 11.71875, 60 gives 7.03125). The second level
    // equals its raw 5.859375 when the third equals it. It is 0.322265625 higher when the third is
    // 60.
    for (const auto& c : std::vector<Case>{{100, 50, 60, 11.71875, 6.181640625, 7.03125},
                                            {100, 50, 50, 11.71875, 5.859375, 5.859375},
                                            {0, 0, 0, 0, 0, 0}}) {
        dev.setLineLevels(c.b0, c.b1, c.b2);
        LineLevels levels;
        ASSERT_TRUE(ReadLineLevels(link, levels));
        EXPECT_EQ(levels.first, c.first);
        EXPECT_EQ(levels.second, c.second);
        EXPECT_EQ(levels.third, c.third);
    }
    dev.failNext({sim::FaultKind::Drop}, pktLineLevels);
    LineLevels levels;
    EXPECT_FALSE(ReadLineLevels(link, levels));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kLineReadErrorText});
}

// Levels are volts × 256 / 5 rounded half to even: 2.5 gives 128 and 3.90625 gives 200. Values
// above 255 give 255, and negatives and NaN give 0.
TEST(ComparatorLevel, RoundsHalfToEvenAndStaysInTheByte)
{
    struct Case {
        double volts;
        int level;
    };
    const std::vector<Case> cases{
        {2.5, 128},
        {0.15625, 8},
        {3.90625, 200},
        {0.5 * 5 / 256, 0},  // 0.5 -> 0
        {1.5 * 5 / 256, 2},  // 1.5 -> 2
        {254.5 * 5 / 256, 254},
        {4.98, 255},
        {5.0, 255},          // 256 does not fit: the highest level instead of 0
        {7.5, 255},
        {-1.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComparatorLevel(c.volts), c.level) << c.volts;
}

TEST_F(HostProtocolTest, SetComparatorAndDividerSendsTheLevelAndWaitsForTheAck)
{
    EXPECT_TRUE(SetComparatorAndDivider(link, 2.5, 1));
    // 2.5 V becomes level 128 in the packet, followed by the divider.
    EXPECT_EQ(dev.hostPackets(), (std::vector<Bytes>{{18, 4, 128, 1}}));
    EXPECT_EQ(dev.settingsByte(), 0x30);

    dev.clearRecords();
    EXPECT_TRUE(SetComparatorAndDivider(link, 5.0, 0));
    EXPECT_EQ(dev.hostPackets(), (std::vector<Bytes>{{18, 4, 255, 0}}));

    // A lost acknowledgement fails with the setting error box.
    dev.failNext({sim::FaultKind::Drop}, pktComparator);
    EXPECT_FALSE(SetComparatorAndDivider(link, 2.5, 0));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kSettingErrorText});
}

TEST_F(HostProtocolTest, RequestsWithoutADeviceShowTheNotConnectedBox)
{
    CloseLink(link);
    std::uint8_t x = 0;
    LineLevels levels;
    EXPECT_FALSE(ReadConfigData(link, 2, 1, &x));
    EXPECT_FALSE(ReadLineLevels(link, levels));
    EXPECT_FALSE(SetComparatorAndDivider(link, 2.5, 0));
    // The search command returns -1 without a box, so four failed calls give three boxes.
    EXPECT_EQ(SendSearchCommand(link, 1, 255), -1);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>(3, kNotConnectedText));
    EXPECT_TRUE(dev.hostBytes().empty());
}

TEST_F(HostProtocolTest, SearchCommandIsSentAndProgressArrives)
{
    // Puts devices on the simulated bus so the search reports one; 0x21 is the first found.
    dev.addStandardDevices();
    EXPECT_EQ(SendSearchCommand(link, 1, 255), 0);
    EXPECT_EQ(dev.hostPackets(), (std::vector<Bytes>{{25, 4, 1, 255}}));
    PacketBuffer buffer{};
    EXPECT_EQ(PrectiPrikaz(link, buffer), 27);
    EXPECT_EQ(buffer[0], 0x21); // the first device found
}

TEST_F(HostProtocolTest, CloseLinkForgetsTheHandleAndAnyCloseError)
{
    // Closing fails, yet the handle is dropped, driver errors are reported again and the error
    // text is cleared, with no box.
    driver.failNextCall("close", ftIoError);
    link.LastErrorText = "earlier";
    CloseLink(link);
    EXPECT_FALSE(LinkIsOpen(link));
    EXPECT_TRUE(link.ReportDriverErrors);
    EXPECT_EQ(link.LastErrorText, "");
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(HostProtocolTest, SendPacketReturnsOnceTheLineHasTakenTheBytes)
{
    dev.setLineRate(57600);
    const std::int64_t start = clock.nowUs();
    SendPacket(link, makePacket({pktSearch, 4, 1, 255}));
    EXPECT_EQ(link.BytesToSend(), 0u);
    // Four bytes at 174 µs each give at least 696 µs before the transmit queue is empty.
    EXPECT_GE(clock.nowUs() - start, 4 * 174);
}

TEST_F(HostProtocolTest, SendingToAVanishedDeviceEnds)
{
    dev.unplug();
    // With reporting off, the failure is kept in the error text and transfer status rather than
    // shown.
    link.ReportDriverErrors = false;
    EXPECT_EQ(SendBytes(link, {0, 2}), 2);
    EXPECT_EQ(link.LastErrorText, "FT_GetStatus - General IO error...");
    EXPECT_EQ(link.LastTransferStatus, ftIoError);
}

} // namespace
} // namespace lumo::test
