#include "ConnectFixture.h"
#include "ForwardingDriver.h"

#include "base/HexText.h"
#include "compose/MessageSender.h"
#include "link/StatusLines.h"
#include "support/Babbler.h"

#include <algorithm>
#include <cstdlib>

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
    const Bytes message = sim::buildBusMessage(3, 0, 0x30, 0, {1, 0});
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
    device.pushBusMessage(sim::buildBusMessage(3, 0, 0x30, 0, {1, 1}));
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

// Receiving with reconnecting on, as the window does, from a configurator that lists a
// USB serial number; the clock's local time starts at 22:31:00.
class ReconnectTest : public ReceiveLoopTest {
protected:
    ReconnectTest()
    {
        clock.setLocalBaseMs((22 * 60 + 31) * 60'000LL);
        loop.setReconnect(true);
        loop.setStateListener([this](const link::ConnectionState& s) { states.push_back(s); });
    }
    sim::SimulatedConfigurator& startWithSerial()
    {
        auto& device = addDevice();
        driver.setSerialNumber(0, "LC0042");
        loop.PrijimatButtonClick();
        EXPECT_TRUE(timer.enabled());
        prompter.clear();
        log.lines.clear();
        return device;
    }
    // Runs ticks for ms of virtual time; how often the devices were listed meanwhile.
    int searchesDuring(int ms)
    {
        driver.clearCalls();
        runTicks(ms / 50);
        return static_cast<int>(std::count(driver.calls().begin(), driver.calls().end(), "listDeviceCount"));
    }
    // The seconds of "Spojení obnoveno po 5,5 s"; -1 when the line is not that.
    static double backAfter(const std::string& line)
    {
        const std::string head = std::string(link::status::kConnectionBack) + " po ";
        if (line.rfind(head, 0) != 0 || line.size() < head.size() + 5 || line.substr(line.size() - 2) != " s")
            return -1;
        std::string number = line.substr(head.size(), line.size() - head.size() - 2);
        std::replace(number.begin(), number.end(), ',', '.');
        return std::atof(number.c_str());
    }

    std::vector<link::ConnectionState> states;
};

// Unplugged while receiving: one box, one log line, the recording told once, the label
// and the list cleared, no further box while the same configurator is looked for every
// second; plugged into another socket it is connected as the scan does and receiving goes
// on, with nothing purged.
TEST_F(ReconnectTest, UnplugIsSaidOnceAndTheConfiguratorIsFoundAgainInAnotherSocket)
{
    auto& device = startWithSerial();
    device.unplug();
    driver.setLocation(0, 0x2031);
    runTicks(2); // the failed status query, then the tick that finds its text
    EXPECT_EQ(prompter.messages(), Lines{"FT_GetStatus - General IO error..."});
    EXPECT_EQ(prompter.records[0].buttons, PromptButtons::Ok);
    EXPECT_EQ(log.closed, Lines{"FT_GetStatus - General IO error..."});
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("Spojení s konfigurátorem přerušeno: zařízení odpojeno (sériové číslo LC0042) v 22:31:0", 0),
              0u)
        << log.lines[0];
    EXPECT_EQ(view.firmwareLabel, "Konfigurátor");
    EXPECT_TRUE(view.devices.empty());
    EXPECT_FALSE(link::LinkIsOpen(link));
    EXPECT_TRUE(loop.lost());
    ASSERT_FALSE(states.empty());
    EXPECT_TRUE(states.back().lost);
    EXPECT_FALSE(states.back().receiving);
    EXPECT_EQ(states.back().port, "sériové číslo LC0042");

    EXPECT_EQ(searchesDuring(4500), 4);
    EXPECT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(log.lines.size(), 1u);

    device.replug();
    device.clearRecords();
    EXPECT_EQ(searchesDuring(1000), 1);
    ASSERT_EQ(log.lines.size(), 2u);
    const double seconds = backAfter(log.lines[1]);
    EXPECT_GE(seconds, 5.0) << log.lines[1];
    EXPECT_LE(seconds, 6.5) << log.lines[1];
    EXPECT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(view.firmwareLabel, "Firmware: 13.4.2021");
    EXPECT_EQ(view.listText(), "Lumo configurator v2");
    EXPECT_TRUE(sent(device, {5, 3, 254}));
    EXPECT_TRUE(sent(device, {9, 3, bus::kDebugGuardByte}));
    EXPECT_FALSE(loop.lost());
    EXPECT_TRUE(states.back().receiving);
    EXPECT_EQ(driver.portState(0).baud, 57600u);

    // The first message after the return is in the log.
    device.pushBusMessage(sim::buildBusMessage(3, 0, 0x30, 0, {1, 1}));
    runTicks(1);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[2].rfind("MSG 03 00 30 08", 0), 0u) << log.lines[2];
}

// "Přijímat" looks at once, "Zastavit" ends the search; a configurator without a
// serial number is found by its description.
TEST_F(ReconnectTest, PrijimatLooksAtOnceAndZastavitEndsTheSearch)
{
    auto& device = addDevice();
    loop.PrijimatButtonClick();
    device.unplug();
    runTicks(2);
    ASSERT_TRUE(loop.lost());

    driver.clearCalls();
    loop.PrijimatButtonClick();
    EXPECT_EQ(driver.calls().front(), "listDeviceCount");
    EXPECT_TRUE(loop.lost());
    device.replug();
    loop.PrijimatButtonClick();
    EXPECT_FALSE(loop.lost());
    EXPECT_TRUE(loop.connectionState().receiving);
    EXPECT_EQ(log.lines.back().rfind("Spojení obnoveno po 0,", 0), 0u) << log.lines.back();

    device.unplug();
    runTicks(2);
    ASSERT_TRUE(loop.lost());
    loop.ZastavitButtonClick();
    EXPECT_FALSE(timer.enabled());
    EXPECT_TRUE(link.ReportDriverErrors);
    EXPECT_EQ(loop.connectionState(), link::ConnectionState{});
    EXPECT_EQ(states.back(), link::ConnectionState{});
    EXPECT_EQ(prompter.records.size(), 2u) << "one box for each of the two losses";
}

// A transfer that fails while the configurator stays plugged in: "Chyba FTDI" once, the
// reason in words, and the same device again at the next search.
TEST_F(ReconnectTest, FailedReadOfAPresentDeviceIsATransferError)
{
    auto& device = startWithSerial();
    driver.failNextCall("read", link::ftIoError);
    receive(device, {2});
    EXPECT_EQ(prompter.messages(), Lines{"Chyba FTDI"});
    EXPECT_EQ(prompter.records[0].buttons, PromptButtons::Abort);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("Spojení s konfigurátorem přerušeno: chyba přenosu (sériové číslo LC0042) v ", 0), 0u)
        << log.lines[0];
    EXPECT_EQ(searchesDuring(1000), 1);
    EXPECT_FALSE(loop.lost());
    EXPECT_TRUE(link::LinkIsOpen(link));
    EXPECT_EQ(prompter.records.size(), 1u);
}

// A message sent while receiving whose write fails is said once, by the receive loop, as
// the loss it is (not by the sender and then again by the loop).
TEST_F(ReconnectTest, FailedSendWhileReceivingIsSaidOnce)
{
    auto& device = startWithSerial();
    compose::MessageSender sender(prompter);
    device.unplug();
    EXPECT_EQ(sender.VysliButtonClick("01 00 FE 08 00 01 00 0A", {&link, &discovery, &timer}),
              compose::SendResult::DriverError);
    EXPECT_TRUE(timer.enabled());
    runTicks(3);
    // The text of the send's last failed call (the wait for the transmit queue).
    EXPECT_EQ(prompter.messages(), Lines{"FT_GetStatus - General IO error..."});
    EXPECT_EQ(log.closed, prompter.messages());
    EXPECT_TRUE(loop.lost());
}

} // namespace
} // namespace lumo::test
