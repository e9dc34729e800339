// The configurator's byte stream as the fuzzer writes it, through a driver that hands it
// out in pieces, sometimes reports bytes it then does not give, and now and then fails:
// connecting, receiving and the host protocol's response reader stay inside their
// buffers, end, log only the receive loop's own lines, and put nothing on the wire
// while receiving but polls.
#include "FuzzSupport.h"

#include "base/Clock.h"
#include "base/Prompter.h"
#include "link/ConfiguratorLink.h"
#include "link/Discovery.h"
#include "link/DiscoveryView.h"
#include "link/FtDriver.h"
#include "link/HardwareSettings.h"
#include "link/HostProtocol.h"
#include "link/ReceiveLog.h"
#include "link/ReceiveLoop.h"
#include "link/ReceiveTimer.h"
#include "link/StatusLines.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace lumo;

// Decisions of the driver, from the input's first bytes.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : m_s(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t next()
    {
        m_s ^= m_s << 13;
        m_s ^= m_s >> 17;
        m_s ^= m_s << 5;
        return m_s;
    }
    bool oneIn(std::uint32_t n) { return next() % n == 0; }

private:
    std::uint32_t m_s;
};

class StreamDriver final : public link::FtDriver {
public:
    StreamDriver(std::vector<std::uint8_t> stream, std::uint32_t seed) : m_stream(std::move(stream)), m_dice(seed) {}

    bool exhausted() const { return m_read == m_stream.size(); }
    std::vector<std::uint8_t> written;

    link::FtStatus listDeviceCount(std::uint32_t& c) override { return c = 1, link::ftOk; }
    link::FtStatus listDescription(std::uint32_t, char* b) override
    {
        std::strcpy(b, "Lumo configurator v2");
        return link::ftOk;
    }
    link::FtStatus listLocation(std::uint32_t, std::uint32_t& l) override { return l = 0x1011, link::ftOk; }
    link::FtStatus openByLocation(std::uint32_t, link::FtHandle& h) override { return h = 1, link::ftOk; }
    link::FtStatus close(link::FtHandle) override { return link::ftOk; }
    link::FtStatus read(link::FtHandle, std::uint8_t* b, std::uint32_t n, std::uint32_t& r) override
    {
        FUZZ_CHECK(n <= link::kTransferBufferSize);
        r = 0;
        if (m_dice.oneIn(4096))
            return link::ftIoError;
        arrive();
        std::uint32_t give = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(m_arrived - m_read));
        // Fewer than there are, now and then none at all.
        if (give > 1 && m_dice.oneIn(4))
            give = 1 + m_dice.next() % give;
        if (m_dice.oneIn(64))
            give = 0;
        if (give > 0)
            std::memcpy(b, m_stream.data() + m_read, give);
        m_read += give;
        r = give;
        return link::ftOk;
    }
    link::FtStatus write(link::FtHandle, const std::uint8_t* b, std::uint32_t n, std::uint32_t& w) override
    {
        FUZZ_CHECK(n <= link::kTransferBufferSize);
        if (m_dice.oneIn(4096))
            return w = 0, link::ftIoError;
        written.insert(written.end(), b, b + n);
        w = n;
        return link::ftOk;
    }
    link::FtStatus setBaudRate(link::FtHandle, std::uint32_t) override { return link::ftOk; }
    link::FtStatus setDataCharacteristics(link::FtHandle, std::uint8_t, std::uint8_t, std::uint8_t) override
    {
        return link::ftOk;
    }
    link::FtStatus setFlowControl(link::FtHandle, std::uint16_t, std::uint8_t, std::uint8_t) override
    {
        return link::ftOk;
    }
    link::FtStatus purge(link::FtHandle, std::uint32_t mask) override
    {
        if (mask & link::kPurgeRx)
            m_read = m_arrived;
        return link::ftOk;
    }
    link::FtStatus setTimeouts(link::FtHandle, std::uint32_t, std::uint32_t) override { return link::ftOk; }
    link::FtStatus getStatus(link::FtHandle, std::uint32_t& rx, std::uint32_t& tx, std::uint32_t& ev) override
    {
        if (m_dice.oneIn(4096))
            return link::ftIoError;
        arrive();
        rx = static_cast<std::uint32_t>(m_arrived - m_read);
        // Bytes reported that are not there.
        if (m_dice.oneIn(32))
            rx += 1 + m_dice.next() % 8;
        tx = 0;
        ev = 0;
        return link::ftOk;
    }
    link::FtStatus setLatencyTimer(link::FtHandle, std::uint8_t) override { return link::ftOk; }

private:
    // The stream comes in pieces of up to 32 bytes, one piece per call.
    void arrive() { m_arrived = std::min(m_stream.size(), m_arrived + m_dice.next() % 33); }

    std::vector<std::uint8_t> m_stream;
    std::size_t m_arrived = 0;
    std::size_t m_read = 0;
    Dice m_dice;
};

class QuietPrompter final : public base::Prompter {
public:
    base::PromptAnswer message(base::PromptKind, const std::string&, base::PromptButtons b) override
    {
        return b == base::PromptButtons::Abort ? base::PromptAnswer::Abort : base::PromptAnswer::Ok;
    }
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> openFile(const base::FileDialogSpec&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const base::FileDialogSpec&) override { return std::nullopt; }
    int showModal(base::ModalDialog&) override { return 0; }
};

class NoDialog final : public base::ModalDialog {
public:
    std::string dialogName() const override { return "TLumoKonfigurator2SetForm"; }
    int execModal() override { return 0; }
};

bool startsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes)
{
    for (auto p : prefixes)
        if (text.substr(0, p.size()) == p)
            return true;
    return false;
}

// Only the receive loop's own lines; bus messages as the bytes that arrived.
class CheckingLog final : public link::ReceiveLog {
public:
    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override
    {
        FUZZ_CHECK(count >= 1 && count <= 255);
        FUZZ_CHECK(hwDelta >= -1 && hwDelta <= 0xFFFF);
        volatile std::uint8_t last = bytes[count - 1]; // inside what was handed on
        (void)last;
    }
    void AppendLogLine(std::string_view text) override
    {
        namespace s = link::status;
        bool known = std::find(s::kTexts.begin(), s::kTexts.end(), text) != s::kTexts.end();
        known = known || startsWithAny(text, {s::kCollision, s::kUnknownResponse, s::kSearch, s::kDeviceKey});
        FUZZ_CHECK(known);
    }
    void ScrollToEnd() override {}
};

// The stream read as responses by the host protocol's own reader and its waits.
void readResponses(link::ConfiguratorLink& l, StreamDriver& driver)
{
    for (int turn = 0; turn < 4096 && !driver.exhausted(); ++turn) {
        link::PacketBuffer buffer;
        buffer.fill(0xA5);
        bool complete = true;
        l.clearShortResponse();
        const int code = link::PrectiPrikaz(l, buffer, complete);
        FUZZ_CHECK(code >= -1 && code <= 255);
        // Never more than a response's worth in the caller's buffer.
        for (std::size_t i = link::kMaxResponseBytes; i < buffer.size(); ++i)
            FUZZ_CHECK(buffer[i] == 0xA5);
        FUZZ_CHECK(complete || l.LastShortResponse.code == code);
        FUZZ_CHECK(complete || l.LastShortResponse.got < l.LastShortResponse.expected);
        if (turn % 16 == 15) {
            link::LineLevels levels;
            if (link::ReadLineLevels(l, levels))
                FUZZ_CHECK(levels.first >= 0 && levels.first <= 255 * 0.1171875);
            std::uint8_t data[4] = {};
            link::ReadConfigData(l, 2, 1, data);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.byte();
    const std::uint32_t seed = in.byte() | in.byte() << 8 | in.byte() << 16 | static_cast<std::uint32_t>(in.byte()) << 24;
    StreamDriver driver(in.rest(), seed);
    // A coarse step: the waits of connecting spin on the clock, and each turn costs.
    base::VirtualClock clock(1000);
    QuietPrompter prompter;
    link::ConfiguratorLink l(driver, prompter, clock);

    if (mode & 1) {
        l.Open_USB_Device_By_Device_Location(0x1011);
        readResponses(l, driver);
        return 0;
    }

    link::MemoryDiscoveryView view;
    link::HardwareSettings settings(l);
    NoDialog dialog;
    settings.setDialog(&dialog);
    link::Discovery discovery(l, view, settings);
    link::FlagTimer timer;
    CheckingLog log;
    link::ReceiveLoop loop(l, timer, log, discovery);
    loop.PrijimatButtonClick();
    const std::size_t before = driver.written.size();
    for (int tick = 0; tick < 100'000 && loop.receiving() && !driver.exhausted(); ++tick) {
        if (!timer.takeContinuation())
            clock.sleepMs(link::kReceiveTickMs);
        loop.Timer1Timer();
    }
    // While receiving, the host only polls ([8, 2]) and answers Wait messages ([3, 2]).
    for (std::size_t i = before; i < driver.written.size(); i += 2) {
        FUZZ_CHECK(i + 1 < driver.written.size());
        FUZZ_CHECK(driver.written[i] == link::pktPoll || driver.written[i] == link::pktWaitDone);
        FUZZ_CHECK(driver.written[i + 1] == 2);
    }
    return 0;
}
