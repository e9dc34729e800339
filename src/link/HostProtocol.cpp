#include "link/HostProtocol.h"

#include "base/HexText.h"

#include <algorithm>
#include <cmath>

namespace lumo::link {

namespace {

// Wait times of the response payload reads (ms).
constexpr std::int64_t kBusMessageBudgetMs = 200;
constexpr std::int64_t kShortBudgetMs = 10;
constexpr std::int64_t kPayloadBudgetMs = 20;
constexpr std::int64_t kUnknownSettleMs = 100;
constexpr int kMaxUnknownBytes = 1023;

void waitForTransmitQueue(ConfiguratorLink& link)
{
    // Ends also when a status query fails: the link then reports an empty queue.
    while (link.BytesToSend() > 0) {
    }
}

void showNotConnected(ConfiguratorLink& link)
{
    link.prompter().message(base::PromptKind::Error, kNotConnectedText, base::PromptButtons::Abort);
}

// The read loop shared by ReadWithin and ReadUpTo; returns the count, elapsed in ms.
// A failed driver call ends it: repeating the call would only repeat its error (one
// box or line per turn of a loop that spins for the whole budget).
// While a timed read finds nothing waiting it pauses for the line time of the bytes
// still missing (10 bits a byte at the port's rate), at least 0.1 ms, at most 2 ms and
// never past its budget: those bytes cannot all be there sooner, so a response is read
// about as promptly as by asking all the time, and waiting for one costs a few wake-ups
// instead of one every 0.1 ms.
constexpr std::int64_t kMinIdleReadPauseUs = 100;
constexpr std::int64_t kMaxIdleReadPauseUs = 2000;

std::int64_t idleReadPauseUs(const ConfiguratorLink& link, int missing, std::int64_t budgetLeftMs)
{
    const std::int64_t lineUs =
        link.baudRate > 0 ? static_cast<std::int64_t>(missing) * 10'000'000 / link.baudRate : kMinIdleReadPauseUs;
    return std::clamp(std::min(lineUs, budgetLeftMs * 1000), kMinIdleReadPauseUs, kMaxIdleReadPauseUs);
}

int timedRead(ConfiguratorLink& link, std::uint8_t* destination, int n, std::int64_t budgetMs,
              std::int64_t& elapsedMs)
{
    base::Clock& clock = link.clock();
    const std::int64_t start = clock.tickMs();
    const std::uint64_t errors = link.driverErrorCount();
    int total = 0;
    elapsedMs = 0;
    if (n > 0) {
        do {
            if (link.BytesWaiting() > 0)
                total += link.ReadBytes(destination + total, n - total);
            else
                clock.sleepUs(idleReadPauseUs(link, n - total, budgetMs - elapsedMs));
            elapsedMs = clock.tickMs() - start;
        } while (total < n && elapsedMs < budgetMs && link.driverErrorCount() == errors);
    }
    elapsedMs = clock.tickMs() - start;
    return total;
}

// ReadWithin that also tells how many bytes came.
std::int64_t readWithin(ConfiguratorLink& link, std::uint8_t* destination, int n, std::int64_t budgetMs, int& got)
{
    std::int64_t elapsed = 0;
    got = timedRead(link, destination, n, budgetMs, elapsed);
    return std::max<std::int64_t>(0, budgetMs - elapsed);
}

} // namespace

PacketBuffer makePacket(std::initializer_list<std::uint8_t> bytes)
{
    PacketBuffer p{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), p.size()), p.begin());
    return p;
}

bool LinkIsOpen(const ConfiguratorLink& link) { return link.handle() != 0; }

void ClearLinkError(ConfiguratorLink& link) { link.LastErrorText.clear(); }

void PurgeLink(ConfiguratorLink& link)
{
    link.PurgeDeviceTransmit();
    link.PurgeDeviceReceive();
}

void CloseLink(ConfiguratorLink& link)
{
    link.ReportDriverErrors = false;
    link.CloseDevice();
    link.ReportDriverErrors = true;
    link.LastErrorText.clear();
    link.markClosed();
}

void SendPacket(ConfiguratorLink& link, const PacketBuffer& packet)
{
    const PacketBuffer copy = packet;
    link.WriteBytes(copy.data(), copy[1]);
    waitForTransmitQueue(link);
}

int SendBytes(ConfiguratorLink& link, const std::uint8_t* bytes, int n)
{
    link.WriteBytes(bytes, n);
    waitForTransmitQueue(link);
    return n;
}

std::int64_t ReadWithin(ConfiguratorLink& link, std::uint8_t* destination, int n, std::int64_t budgetMs)
{
    std::int64_t elapsed = 0;
    timedRead(link, destination, n, budgetMs, elapsed);
    return std::max<std::int64_t>(0, budgetMs - elapsed);
}

int ReadUpTo(ConfiguratorLink& link, std::uint8_t* destination, int n, std::int64_t budgetMs)
{
    std::int64_t elapsed = 0;
    return timedRead(link, destination, n, budgetMs, elapsed);
}

int PrectiPrikaz(ConfiguratorLink& link, PacketBuffer& buffer)
{
    bool complete = true;
    return PrectiPrikaz(link, buffer, complete);
}

int PrectiPrikaz(ConfiguratorLink& link, PacketBuffer& buffer, bool& complete)
{
    complete = true;
    if (link.BytesWaiting() == 0)
        return -1;
    std::uint8_t code = 0;
    link.ReadBytes(&code, 1);

    PacketBuffer local{};
    auto copyOut = [&](std::size_t count) {
        std::copy_n(local.begin(), std::min(count, kMaxResponseBytes), buffer.begin());
    };
    // Payload bytes that came against those announced; a shortfall is noted on the link.
    auto expect = [&](int got, int expected) {
        if (got < expected) {
            complete = false;
            link.LastShortResponse = {code, got, expected};
        }
    };

    switch (code) {
    case rspAck:
    case rspSuccess:
    case rspFailure:
    case rspNothing4:
    case rspNothingMore:
    case rspNothing12:
    case rspReset:
        break;
    case rspBusMessage: {
        int got = 0;
        const std::int64_t rest = readWithin(link, local.data(), 4, kBusMessageBudgetMs, got);
        int expected = 4;
        if (got == 4) {
            const int length = local[3];
            // A length byte below 4 announces no body: nothing more is read and the
            // caller gets the four header bytes.
            if (length > 4) {
                int body = 0;
                readWithin(link, local.data() + 4, length - 4, rest, body);
                got += body;
                expected = length;
            }
        }
        expect(got, expected);
        copyOut(static_cast<std::size_t>(std::max<int>(local[3], 4)));
        break;
    }
    case rspBufferFull:
        link.BufferFullPending = true;
        break;
    case rspOneByte:
    case rspIButton:
    case rspFirmwareDate: {
        const int want = code == rspOneByte ? 1 : code == rspIButton ? 6 : 3;
        const int got = ReadUpTo(link, buffer.data(), want, kShortBudgetMs);
        if (got < want)
            ClearLinkError(link);
        expect(got, want);
        break;
    }
    case rspCounted11:
    case rspConfigData:
    case rspCollision: {
        local[0] = code;
        int got = 0;
        const std::int64_t rest = readWithin(link, local.data() + 1, 1, kPayloadBudgetMs, got);
        const int n = local[1];
        int body = 0;
        if (got == 1)
            readWithin(link, local.data() + 2, n, rest, body);
        expect(got + body, 1 + n);
        copyOut(static_cast<std::size_t>(n) + 2);
        break;
    }
    case rspBlock13: {
        local[0] = code;
        int got = 0;
        readWithin(link, local.data() + 1, 33, kPayloadBudgetMs, got);
        expect(got, 33);
        copyOut(34);
        break;
    }
    case rspLineLevels: {
        int got = 0;
        readWithin(link, buffer.data(), 3, kPayloadBudgetMs, got);
        expect(got, 3);
        break;
    }
    case rspFlagged23: {
        local[0] = code;
        int got = 0;
        const std::int64_t rest = readWithin(link, local.data() + 1, 2, kPayloadBudgetMs, got);
        const int n = local[2] == 0 ? 0 : local[1];
        int body = 0;
        if (got == 2 && n > 0)
            readWithin(link, local.data() + 3, n, rest, body);
        expect(got + body, 2 + n);
        copyOut(static_cast<std::size_t>(n) + 3);
        break;
    }
    case rspFourBytes24: {
        int got = 0;
        readWithin(link, buffer.data(), 4, kPayloadBudgetMs, got);
        expect(got, 4);
        break;
    }
    case rspOneByte25: {
        std::uint8_t dropped = 0;
        const int got = ReadUpTo(link, &dropped, 1, kShortBudgetMs);
        if (got < 1)
            ClearLinkError(link);
        expect(got, 1);
        break;
    }
    case rspTimeDelta: {
        link.HWDelta = -1;
        std::uint8_t delta[2] = {};
        const int got = ReadUpTo(link, delta, 2, kShortBudgetMs);
        if (got == 2)
            link.HWDelta = delta[0] | (delta[1] << 8);
        else
            ClearLinkError(link);
        expect(got, 2);
        break;
    }
    case rspSearch:
        expect(ReadUpTo(link, buffer.data(), 2, kPayloadBudgetMs), 2);
        break;
    default: {
        // Unknown response: let the rest arrive, show everything, start afresh.
        link.clock().sleepMs(kUnknownSettleMs);
        const int m = static_cast<int>(std::min<std::uint32_t>(link.BytesWaiting(), kMaxUnknownBytes));
        local[0] = code;
        const int got = link.ReadBytes(local.data() + 1, m);
        std::string text = kUnknownResponsePrefix;
        for (int i = 0; i <= got; ++i) {
            text.push_back(' ');
            base::appendHex2(text, local[static_cast<std::size_t>(i)]);
        }
        if (text.size() > 255)
            text.resize(255);
        link.prompter().message(base::PromptKind::Plain, text, base::PromptButtons::Ok);
        PurgeLink(link);
        break;
    }
    }
    return code;
}

bool WaitForResponse(ConfiguratorLink& link, int code, std::int64_t budgetMs, PacketBuffer& buffer)
{
    base::Clock& clock = link.clock();
    const std::int64_t start = clock.tickMs();
    const std::uint64_t errors = link.driverErrorCount();
    while (clock.tickMs() - start < budgetMs) {
        bool complete = true;
        int r = PrectiPrikaz(link, buffer, complete);
        // A driver that fails would fail again on every turn until the budget is spent.
        if (link.driverErrorCount() != errors)
            return false;
        if (r == rspBusMessage && buffer[0] == 10) {
            // Kind Wait: byte 5 is the wait time (ms); a message too short to carry it
            // asks for no wait.
            const std::int64_t waitMs = complete && buffer[3] > 5 ? buffer[5] : 0;
            if (waitMs > budgetMs)
                budgetMs = waitMs;
            r = -1;
        }
        // An answer cut short is no answer: its missing bytes would be read as zeros.
        if (r == code && complete)
            return true;
    }
    return false;
}

int Ping(ConfiguratorLink& link)
{
    ClearLinkError(link);
    if (!LinkIsOpen(link))
        return -1;
    SendPacket(link, makePacket({pktPing, 2}));
    PacketBuffer answer{};
    if (WaitForResponse(link, rspReset, kPingBudgetMs, answer)) {
        link.clock().sleepMs(50);
        return 0;
    }
    return -2;
}

bool ReadConfigData(ConfiguratorLink& link, std::uint8_t address, std::uint8_t count, std::uint8_t* destination)
{
    ClearLinkError(link);
    if (!LinkIsOpen(link)) {
        showNotConnected(link);
        return false;
    }
    PurgeLink(link);
    SendPacket(link, makePacket({pktReadData, 4, address, count}));
    PacketBuffer answer{};
    if (!WaitForResponse(link, rspConfigData, kReadDataBudgetMs, answer))
        return false;
    if (answer[1] == count + 1 && answer[2] == address) {
        std::copy_n(answer.begin() + 3, count, destination);
        return true;
    }
    link.prompter().message(base::PromptKind::Error, kReadDataErrorText, base::PromptButtons::Abort);
    return false;
}

bool ReadLineLevels(ConfiguratorLink& link, LineLevels& levels)
{
    ClearLinkError(link);
    if (!LinkIsOpen(link)) {
        showNotConnected(link);
        return false;
    }
    PurgeLink(link);
    SendPacket(link, makePacket({pktLineLevels, 2}));
    PacketBuffer answer{};
    if (!WaitForResponse(link, rspLineLevels, kLineLevelsBudgetMs, answer)) {
        link.prompter().message(base::PromptKind::Error, kLineReadErrorText, base::PromptButtons::Abort);
        return false;
    }
    // byte / 256 x 5 V reference x 12 x 0.5 (input divider) = byte x 0.1171875 V.
    levels.first = answer[0] * 0.1171875;
    levels.second = answer[1] * 0.1171875;
    levels.third = answer[2] * 0.1171875;
    if (levels.third > levels.second)
        levels.second = levels.second * 0.66 / 12 + levels.second;
    return true;
}

std::uint8_t ComparatorLevel(double volts)
{
    const double level = std::nearbyint(volts * 256.0 / 5.0); // default rounding: half to even
    if (!(level > 0))
        return 0;
    if (level > 255)
        return 255;
    return static_cast<std::uint8_t>(level);
}

bool SetComparatorAndDivider(ConfiguratorLink& link, double volts, std::uint8_t dividerCode)
{
    ClearLinkError(link);
    if (!LinkIsOpen(link)) {
        showNotConnected(link);
        return false;
    }
    PurgeLink(link);
    SendPacket(link, makePacket({pktComparator, 4, ComparatorLevel(volts), dividerCode}));
    PacketBuffer answer{};
    if (WaitForResponse(link, rspAck, kComparatorBudgetMs, answer))
        return true;
    link.prompter().message(base::PromptKind::Error, kSettingErrorText, base::PromptButtons::Abort);
    return false;
}

int SendSearchCommand(ConfiguratorLink& link, std::uint8_t a, std::uint8_t b)
{
    ClearLinkError(link);
    if (!LinkIsOpen(link))
        return -1;
    SendPacket(link, makePacket({pktSearch, 4, a, b}));
    return 0;
}

} // namespace lumo::link
