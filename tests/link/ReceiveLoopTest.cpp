#include "ConnectFixture.h"
#include "ForwardingDriver.h"

#include "base/HexText.h"
#include "support/Babbler.h"

#include <algorithm>

namespace lumo::test {
namespace {

using base::PromptButtons;
using Lines = std::vector<std::string>;

class ReceiveLoopTest : public ConnectFixture {
protected:
    // A connected configurator, receiving.
    sim::SimulatedConfigurator& startReceiving()
    {
        auto& device = addDevice();
        loop.PrijimatButtonClick();
        EXPECT_TRUE(timer.enabled());
        device.clearRecords();
        prompter.clear();
        return device;
    }
    // Bytes from the configurator, then one tick; the lines it logged.
    Lines receive(sim::SimulatedConfigurator& device, const Bytes& bytes)
    {
        log.lines.clear();
        device.injectHostBytes(bytes);
        clock.sleepMs(50);
        loop.Timer1Timer();
        return log.lines;
    }
};

TEST_F(ReceiveLoopTest, StartingConnectsPurgesAndSilencesDriverErrors)
{
    auto& device = addDevice();
    loop.PrijimatButtonClick();
    EXPECT_TRUE(timer.enabled());
    EXPECT_TRUE(link::LinkIsOpen(link));
    EXPECT_FALSE(link.ReportDriverErrors);
    EXPECT_TRUE(prompter.records.empty());
    EXPECT_TRUE(sent(device, {5, 3, 254}));

    // Pressing it again while receiving drops everything queued.
    device.injectHostBytes({2, 2, 2});
    driver.clearCalls();
    loop.PrijimatButtonClick();
    const auto& calls = driver.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "purge 2");
    EXPECT_EQ(calls.back(), "purge 1");
    log.lines.clear();
    runTicks(1);
    EXPECT_TRUE(log.lines.empty());

    loop.ZastavitButtonClick();
    EXPECT_FALSE(timer.enabled());
    EXPECT_TRUE(link.ReportDriverErrors);
    EXPECT_TRUE(link::LinkIsOpen(link));
}

TEST_F(ReceiveLoopTest, StartingWithoutUsableDeviceDoesNotReceive)
{
    loop.PrijimatButtonClick();
    EXPECT_EQ(prompter.messages(),
              Lines{"USB Lumo konfigurátor nenalezen\r\nZkuste opojit a připojit konfigurátor"});
    EXPECT_FALSE(timer.enabled());

    // A driver error of the scan is shown once and cleared.
    addDevice();
    prompter.clear();
    driver.failNextCall("listDeviceCount", link::ftIoError);
    loop.PrijimatButtonClick();
    EXPECT_EQ(prompter.messages(), Lines{"GetFTDeviceCount - General IO error..."});
    EXPECT_EQ(prompter.records[0].buttons, PromptButtons::Ok);
    EXPECT_TRUE(link.LastErrorText.empty());
    EXPECT_FALSE(timer.enabled());
}

TEST_F(ReceiveLoopTest, EveryResponseOfTheLoop)
{
    struct Case {
        Bytes bytes;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {{0}, {"Neznámý příkaz"}},
        {{1}, {}},
        {{2}, {"Úspěch"}},
        {{3}, {"Neúspěch"}},
        {{4}, {}},
        {{7}, {"Buffer full"}},
        {{9, 1, 2, 3, 4, 5, 6}, {"iButton: 01 02 03 04 05 06"}},
        {{17, 5, 0, 0, 0, 0, 0}, {"Zkrat na lince D"}},
        {{17, 7, 1, 2, 3, 4, 5, 0xAA, 0xBB}, {"Kolize: Místo=01 Komu=02 Pocatek=03 Konec=04 Zprac=05 Data=AABB"}},
        {{17, 5, 0, 0, 0, 0, 1}, {"Kolize: Místo=00 Komu=00 Pocatek=00 Konec=00 Zprac=01"}},
        {{26, 0x34, 0x12}, {}},
        // The time report above goes with this message.
        {{5, 3, 1, 2, 7, 0, 1, 0x0E}, {"MSG 03 01 02 07 00 01 0E hw=4660"}},
        {{27, 0x21, 1}, {"Hledám 0x21"}},
        {{255}, {"Reset"}},
        {{14}, {"Neznámá odpověď:14"}},
        // Response 10 is unknown here: its payload is read as further codes (4 logs nothing).
        {{10, 21, 4, 13}, {"Neznámá odpověď:10", "Neznámá odpověď:21", "Neznámá odpověď:13"}},
    };
    auto& device = startReceiving();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        device.clearRecords();
        const int scrolls = log.scrolls;
        EXPECT_EQ(receive(device, c.bytes), c.lines);
        // Each handled response scrolls, and an empty queue is polled for more.
        EXPECT_GT(log.scrolls, scrolls);
        EXPECT_TRUE(sent(device, {8, 2}));
        EXPECT_TRUE(timer.enabled());
    }
    EXPECT_TRUE(prompter.records.empty());
}

TEST_F(ReceiveLoopTest, ShortReportsShowOnlyWhatArrived)
{
    struct Case {
        Bytes bytes;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {{9, 1, 2}, {"iButton: 01 02 ?? ?? ?? ??", "Chyba čtení"}},
        {{17, 3, 1, 2, 3}, {"Kolize: Místo=01 Komu=02 Pocatek=03 Konec=?? Zprac=??"}},
        {{17, 0}, {"Kolize: Místo=?? Komu=?? Pocatek=?? Konec=?? Zprac=??"}},
        {{17, 7, 0, 0}, {"Kolize: Místo=00 Komu=00 Pocatek=?? Konec=?? Zprac=??", "Chyba čtení"}},
        {{17}, {"Kolize: Místo=?? Komu=?? Pocatek=?? Konec=?? Zprac=??", "Chyba čtení"}},
        {{27}, {"Hledám 0x??"}},
        // Bus messages: the length byte asks for more than arrives, the header is cut,
        // nothing arrives, the length byte is below 5.
        {{5, 3, 1, 2, 10, 0, 1}, {"Chyba čtení", "MSG 03 01 02 0A 00 01 hw=-1"}},
        {{5, 3, 1}, {"Chyba čtení", "MSG 03 01 hw=-1"}},
        {{5}, {"Chyba čtení"}},
        {{5, 3, 1, 2, 3, 0, 2}, {"MSG 03 01 02 03 00 hw=-1", "Úspěch"}},
        {{5, 3, 1, 2, 0, 0}, {"MSG 03 01 02 00 00 hw=-1"}},
    };
    auto& device = startReceiving();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(receive(device, c.bytes), c.lines);
    }
}

TEST_F(ReceiveLoopTest, WaitMessageIsAnsweredWithWaitDone)
{
    auto& device = startReceiving();
    link.HWDelta = 5;
    EXPECT_EQ(receive(device, {5, 10, 1, 2, 7, 0, 50, 0x4C}), Lines{"MSG 0A 01 02 07 00 32 4C hw=5"});
    EXPECT_EQ(link.HWDelta, -1);
    ASSERT_FALSE(device.hostPackets().empty());
    EXPECT_EQ(device.hostPackets().front(), (Bytes{3, 2}));
}

TEST_F(ReceiveLoopTest, TimeReportGoesWithTheNextMessageOnly)
{
    auto& device = startReceiving();
    const Bytes message = {5, 3, 1, 2, 7, 0, 1, 0x0E};
    Bytes bytes = {26, 0x34, 0x12};
    bytes.insert(bytes.end(), message.begin(), message.end());
    bytes.insert(bytes.end(), message.begin(), message.end());
    EXPECT_EQ(receive(device, bytes), (Lines{"MSG 03 01 02 07 00 01 0E hw=4660", "MSG 03 01 02 07 00 01 0E hw=-1"}));

    // A time report cut short leaves none.
    EXPECT_EQ(receive(device, {26, 0x34}), Lines{});
    EXPECT_EQ(link.HWDelta, -1);
}

TEST_F(ReceiveLoopTest, BufferFullPendingIsLoggedBeforeTheNextResponse)
{
    auto& device = startReceiving();
    link.BufferFullPending = true;
    EXPECT_EQ(receive(device, {7}), (Lines{"Buffer full", "Buffer full"}));
    link.BufferFullPending = true;
    EXPECT_EQ(receive(device, {2}), (Lines{"Buffer full", "Úspěch"}));
    EXPECT_FALSE(link.BufferFullPending);
    // The overflow of the configurator's own queue.
    device.setQueueCapacity(2);
    const Bytes message = sim::BuildBusMessage(3, 0, 0x30, 0, {1, 0});
    for (int i = 0; i < 4; ++i)
        device.pushBusMessage(message);
    log.lines.clear();
    runTicks(1);
    // The first goes out at once, two wait in the queue, the fourth is lost.
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[3], "Buffer full");
}

TEST_F(ReceiveLoopTest, LoneNothingMoreLogsAndSendsNothing)
{
    auto& device = startReceiving();
    const int scrolls = log.scrolls;
    EXPECT_EQ(receive(device, {6}), Lines{});
    EXPECT_TRUE(device.hostPackets().empty());
    EXPECT_EQ(log.scrolls, scrolls);
}

TEST_F(ReceiveLoopTest, FailedReadStopsReceivingAndClosesTheLink)
{
    auto& device = startReceiving();
    driver.failNextCall("read", link::ftIoError);
    receive(device, {2});
    EXPECT_FALSE(timer.enabled());
    EXPECT_FALSE(link::LinkIsOpen(link));
    EXPECT_EQ(prompter.messages(), Lines{"Chyba FTDI"});
    EXPECT_EQ(log.closed, Lines{"Chyba FTDI"});
    EXPECT_EQ(prompter.records[0].buttons, PromptButtons::Abort);
    EXPECT_TRUE(link.ReportDriverErrors);
    EXPECT_TRUE(link.LastErrorText.empty());
}

TEST_F(ReceiveLoopTest, UnpluggedWhileReceivingThenPluggedBack)
{
    auto& device = startReceiving();
    device.unplug();
    runTicks(3);
    EXPECT_FALSE(timer.enabled());
    EXPECT_FALSE(link::LinkIsOpen(link));
    EXPECT_EQ(prompter.messages(), Lines{"FT_GetStatus - General IO error..."});
    EXPECT_EQ(log.closed, Lines{"FT_GetStatus - General IO error..."});
    EXPECT_EQ(prompter.records[0].buttons, PromptButtons::Ok);
    EXPECT_TRUE(link.ReportDriverErrors);
    EXPECT_TRUE(link.LastErrorText.empty());

    // Still unplugged: "Přijímat" says so and does not start.
    prompter.clear();
    loop.PrijimatButtonClick();
    EXPECT_FALSE(timer.enabled());
    EXPECT_EQ(prompter.messages(),
              Lines{"USB Lumo konfigurátor nenalezen\r\nZkuste opojit a připojit konfigurátor"});

    device.replug();
    prompter.clear();
    loop.PrijimatButtonClick();
    EXPECT_TRUE(timer.enabled());
    EXPECT_TRUE(prompter.records.empty());
    log.lines.clear();
    device.pushBusMessage(sim::BuildBusMessage(3, 0, 0x30, 0, {1, 1}));
    runTicks(1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("MSG 03 00 30 08", 0), 0u);
}

TEST_F(ReceiveLoopTest, ErrorLeftByAPassIsShownAtTheNextTick)
{
    auto& device = startReceiving();
    driver.failNextCall("write", link::ftIoError); // the poll at the end of the pass
    receive(device, {2});
    EXPECT_TRUE(timer.enabled());
    EXPECT_TRUE(prompter.records.empty());
    runTicks(1);
    EXPECT_FALSE(timer.enabled());
    EXPECT_EQ(prompter.messages(), Lines{"FT_Write - General IO error..."});
    EXPECT_EQ(log.closed, Lines{"FT_Write - General IO error..."});
    EXPECT_FALSE(link::LinkIsOpen(link));
    EXPECT_TRUE(link.LastErrorText.empty());
}

// A bus that never falls silent: each pass hands control back after its slice of work
// and asks to go on at once; nothing is lost or reordered, and the host sends nothing
// but its polls.
TEST_F(ReceiveLoopTest, FloodIsReadInSlicesThatContinueAtOnce)
{
    auto& device = addDevice();
    loop.PrijimatButtonClick();
    const std::int64_t start = clock.tickMs() + 10;
    auto& babbler = static_cast<Babbler&>(device.addDevice(std::make_unique<Babbler>(start, start + 2000)));
    device.clearRecords();
    log.lines.clear();
    clock.sleepMs(50);
    int passes = 0;
    std::int64_t longestMs = 0;
    bool again = true;
    while (again && passes < 10'000) {
        const std::int64_t t0 = clock.tickMs();
        loop.Timer1Timer();
        longestMs = std::max(longestMs, clock.tickMs() - t0);
        ++passes;
        again = timer.takeContinuation();
    }
    // The flood of 2 s ran through many short passes, one after the other.
    EXPECT_GT(passes, 20);
    EXPECT_LE(longestMs, 40);
    EXPECT_GE(clock.tickMs(), start + 2000);
    EXPECT_TRUE(timer.enabled());
    ASSERT_EQ(static_cast<long>(log.lines.size()), babbler.sent);
    for (std::size_t i = 0; i < log.lines.size(); ++i) {
        const std::string uid = base::hex2(static_cast<std::uint8_t>(i));
        EXPECT_EQ(log.lines[i].substr(0, 18), "MSG 03 30 50 09 " + uid) << i;
    }
    for (const auto& packet : device.hostPackets())
        EXPECT_EQ(packet, (Bytes{8, 2}));
}

// A driver that keeps reporting waiting bytes but gives none: the pass ends instead of
// reading its silence as code 0 for ever.
TEST_F(ReceiveLoopTest, BytesReportedButNotReadEndThePass)
{
    class Liar final : public ForwardingDriver {
    public:
        using ForwardingDriver::ForwardingDriver;
        link::FtStatus getStatus(link::FtHandle h, std::uint32_t& rx, std::uint32_t& tx, std::uint32_t& ev) override
        {
            const link::FtStatus s = m_inner.getStatus(h, rx, tx, ev);
            rx = lying ? 5 : rx;
            return s;
        }
        link::FtStatus read(link::FtHandle h, std::uint8_t* b, std::uint32_t n, std::uint32_t& r) override
        {
            // Lies for a while only, so that a loop that believes it still ends.
            if (lying && ++reads > 2000)
                lying = false;
            return lying ? (r = 0, link::ftOk) : m_inner.read(h, b, n, r);
        }
        bool lying = false;
        int reads = 0;
    };
    addDevice();
    Liar liar(driver);
    link::ConfiguratorLink other(liar, prompter, clock);
    link::Discovery otherDiscovery(other, view, settings);
    link::FlagTimer otherTimer;
    link::ReceiveLoop otherLoop(other, otherTimer, log, otherDiscovery);
    otherLoop.PrijimatButtonClick();
    ASSERT_TRUE(otherTimer.enabled());
    log.lines.clear();
    prompter.clear();
    liar.lying = true;
    otherLoop.Timer1Timer();
    EXPECT_EQ(log.lines, Lines{});
    EXPECT_LT(liar.reads, 5);
    EXPECT_TRUE(otherTimer.enabled());
    EXPECT_TRUE(prompter.records.empty());
}

TEST_F(ReceiveLoopTest, LiveBusTrafficArrivesWithinTheTick)
{
    auto& device = addDevice();
    device.addStandardDevices();
    loop.PrijimatButtonClick();
    log.lines.clear();
    runTicks(200); // 10 s
    std::set<std::string> kinds;
    int messages = 0;
    for (const auto& line : log.lines) {
        ASSERT_EQ(line.rfind("MSG ", 0), 0u) << line;
        kinds.insert(line.substr(4, 2));
        ++messages;
    }
    EXPECT_GE(messages, 5);
    EXPECT_GE(kinds.size(), 2u);
    EXPECT_TRUE(prompter.records.empty());
}

} // namespace
} // namespace lumo::test
