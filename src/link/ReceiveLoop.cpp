#include "link/ReceiveLoop.h"

#include "base/Clock.h"
#include "base/HexText.h"
#include "bus/BusMessage.h"
#include "link/Discovery.h"
#include "link/StatusLines.h"

#include <algorithm>
#include <optional>

namespace lumo::link {

namespace {

constexpr std::int64_t kStartSleepMs = 100;
constexpr std::int64_t kPayloadBudgetMs = 20;
constexpr std::int64_t kPollWaitTicks = 500'000; // 5 ms in 10 ns ticks
constexpr int kBusHeaderBytes = 5;               // kind, Komu, Odkud, Delka, UID
constexpr int kIButtonBytes = 6;
constexpr int kCollisionFields = 5;
// Work a pass does before it hands control back (ms). A pass also finishes the response
// it is reading, which takes at most two payload budgets and the wait after a poll, so
// the event loop waits well under a tenth of a second.
constexpr std::int64_t kPassSliceMs = 20;

void appendHex(std::string& out, const std::uint8_t* bytes, int have, int index)
{
    if (index < have)
        out += base::hex2(bytes[index]);
    else
        out += "??";
}

} // namespace

ReceiveLoop::ReceiveLoop(ConfiguratorLink& link, ReceiveTimer& timer, ReceiveLog& log, Discovery& discovery)
    : m_link(link), m_timer(timer), m_log(log), m_discovery(discovery)
{
}

namespace {

// "22:31:05" of a local time in ms.
std::string clockText(std::int64_t localMs)
{
    const base::LocalTime t = base::splitLocalMs(localMs);
    std::string out;
    for (int v : {t.hour, t.minute, t.second}) {
        if (!out.empty())
            out += ':';
        out += static_cast<char>('0' + v / 10);
        out += static_cast<char>('0' + v % 10);
    }
    return out;
}

// "12,3": milliseconds as seconds with one decimal, rounded, with a decimal comma.
std::string secondsText(std::int64_t ms)
{
    const std::int64_t tenths = (std::max<std::int64_t>(ms, 0) + 50) / 100;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

} // namespace

ConnectionState ReceiveLoop::connectionState() const
{
    ConnectionState s;
    s.connected = LinkIsOpen(m_link);
    s.lost = lost();
    s.receiving = !s.lost && s.connected && m_timer.enabled();
    if (const auto& device = m_discovery.openedDevice(); device && (s.connected || s.lost)) {
        s.port = device->portName();
        s.description = device->description;
    }
    return s;
}

void ReceiveLoop::publishState()
{
    const ConnectionState now = connectionState();
    if (now == m_told)
        return;
    m_told = now;
    if (m_listener)
        m_listener(now);
}

void ReceiveLoop::PrijimatButtonClick()
{
    if (lost()) {
        searchNow();
        publishState();
        return;
    }
    // A search that someone else stopped (a firmware update stops the timer) is over.
    m_lost = false;
    ClearLinkError(m_link);
    if (!LinkIsOpen(m_link))
        m_discovery.ProhledatButtonClick();
    if (!m_link.LastErrorText.empty()) {
        m_link.prompter().message(base::PromptKind::Error, m_link.LastErrorText, base::PromptButtons::Ok);
        ClearLinkError(m_link);
        return;
    }
    if (!LinkIsOpen(m_link))
        return;
    m_link.clock().sleepMs(kStartSleepMs);
    PurgeLink(m_link);
    m_link.ReportDriverErrors = false;
    m_timer.setEnabled(true);
    publishState();
}

void ReceiveLoop::ZastavitButtonClick()
{
    m_lost = false;
    m_timer.setEnabled(false);
    m_link.ReportDriverErrors = true;
    publishState();
}

void ReceiveLoop::Timer1Timer()
{
    if (lost()) {
        searchTick();
        publishState();
        return;
    }
    m_lost = false;
    if (LinkIsOpen(m_link) && m_link.LastErrorText.empty()) {
        if (m_link.BytesWaiting() > 0)
            ReceivePass();
        publishState();
        return;
    }
    // A tick that finds the link closed without an error has nothing to show.
    if (!m_link.LastErrorText.empty()) {
        linkLost(m_link.LastErrorText, base::PromptButtons::Ok);
        return;
    }
    m_timer.setEnabled(false);
    ClearLinkError(m_link);
    m_link.ReportDriverErrors = true;
    publishState();
}

void ReceiveLoop::linkLost(const std::string& boxText, base::PromptButtons buttons)
{
    const std::string box = boxText; // the link's own text is cleared below
    m_timer.setEnabled(false);
    m_log.linkClosed(box);
    if (LinkIsOpen(m_link))
        CloseLink(m_link);
    ClearLinkError(m_link);
    m_link.ReportDriverErrors = true;

    const std::optional<DeviceIdentity> device = m_discovery.openedDevice();
    std::string line(status::kConnectionLost);
    line += ": ";
    // Gone from the listing (or its named path gone): unplugged; still there: the
    // transfer itself failed.
    line += device && m_discovery.isListed(*device) ? "chyba přenosu" : "zařízení odpojeno";
    if (device && !device->portName().empty())
        line += " (" + device->portName() + ")";
    line += " v " + clockText(m_link.clock().localTimeMs());
    m_log.connectionLine(line);
    m_log.ScrollToEnd();
    m_discovery.view().clearDevices();
    m_discovery.view().setFirmwareLabel("Konfigurátor");

    if (m_reconnect && device) {
        m_lost = true;
        m_lostAtMs = m_lastSearchMs = m_link.clock().tickMs();
        m_link.ReportDriverErrors = false;
        m_timer.setEnabled(true);
    }
    publishState();
    // Last: while the box is open the timer's ticks look for the configurator.
    m_link.prompter().message(base::PromptKind::Error, box, buttons);
}

void ReceiveLoop::searchTick()
{
    // Someone connected meanwhile ("Prohledat USB", a choice in the device list).
    if (LinkIsOpen(m_link)) {
        restored();
        return;
    }
    if (m_link.clock().tickMs() - m_lastSearchMs >= kSearchIntervalMs)
        searchNow();
}

void ReceiveLoop::searchNow()
{
    m_lastSearchMs = m_link.clock().tickMs();
    const std::optional<DeviceIdentity> device = m_discovery.openedDevice();
    if (LinkIsOpen(m_link) || (device && m_discovery.reconnect(*device)))
        restored();
    else
        m_link.ReportDriverErrors = false;
}

void ReceiveLoop::restored()
{
    m_lost = false;
    m_log.connectionLine(std::string(status::kConnectionBack) + " po " +
                         secondsText(m_link.clock().tickMs() - m_lostAtMs) + " s");
    m_log.ScrollToEnd();
    // Nothing is purged: what the configurator sends from now on is the traffic after
    // the return.
    m_link.HWDelta = -1;
    m_link.BufferFullPending = false;
    ClearLinkError(m_link);
    m_link.ReportDriverErrors = false;
    m_timer.setEnabled(true);
}

int ReceiveLoop::readPayload(int n) { return ReadUpTo(m_link, m_buffer.data(), n, kPayloadBudgetMs); }

void ReceiveLoop::ReceivePass()
{
    base::Clock& clock = m_link.clock();
    const std::int64_t start = clock.tickMs();
    for (;;) {
        std::uint8_t code = 0;
        const int got = m_link.ReadBytes(&code, 1);
        if (m_link.LastTransferStatus != ftOk) {
            if (LinkIsOpen(m_link)) {
                linkLost(kFtdiErrorText, base::PromptButtons::Abort);
            } else {
                m_timer.setEnabled(false);
                m_link.ReportDriverErrors = true;
            }
            return;
        }
        // Bytes were reported but none came: a driver whose queue count lies would
        // otherwise have its silence read as code 0 for ever. The next tick asks again.
        if (got != 1)
            return;
        if (code != rspNothingMore)
            handleResponse(code);
        if (!m_timer.enabled() || m_link.BytesWaiting() == 0)
            return;
        // Traffic keeps coming: give the event loop its turn and go on at once. What
        // goes on the wire does not change, only where the pass pauses.
        if (clock.tickMs() - start >= kPassSliceMs) {
            m_timer.continueSoon();
            return;
        }
    }
}

void ReceiveLoop::handleResponse(std::uint8_t code)
{
    if (m_link.BufferFullPending) {
        m_log.AppendLogLine(status::kBufferFull);
        m_link.BufferFullPending = false;
    }
    switch (code) {
    case rspUnknownPacket:
        m_log.AppendLogLine(status::kUnknownPacket);
        break;
    case rspAck:
    case rspNothing4:
        break;
    case rspSuccess:
        m_log.AppendLogLine(status::kSuccess);
        break;
    case rspFailure:
        m_log.AppendLogLine(status::kFailure);
        break;
    case rspBusMessage:
        handleBusMessage();
        break;
    case rspBufferFull:
        m_log.AppendLogLine(status::kBufferFull);
        m_link.BufferFullPending = false;
        break;
    case rspIButton:
        handleIButton();
        break;
    case rspCollision:
        handleCollision();
        break;
    case rspTimeDelta: {
        m_link.HWDelta = -1;
        if (readPayload(2) == 2)
            m_link.HWDelta = m_buffer[0] | (m_buffer[1] << 8);
        break;
    }
    case rspSearch: {
        const int got = readPayload(2);
        m_line = status::kSearch;
        appendHex(m_line, m_buffer.data(), got, 0);
        m_log.AppendLogLine(m_line);
        break;
    }
    case rspReset:
        m_log.AppendLogLine(status::kReset);
        break;
    default:
        // The payload of a response this loop does not know stays in the queue and
        // is read as further codes.
        m_log.AppendLogLine(std::string(status::kUnknownResponse) + ":" + std::to_string(code));
        break;
    }
    if (m_link.BytesWaiting() == 0) {
        const std::uint8_t poll[] = {pktPoll, 2};
        m_link.WriteBytes(poll, 2);
        base::BusyWait(m_link.clock(), kPollWaitTicks);
    }
    m_log.ScrollToEnd();
}

// Response 5: the header within 20 ms, then the rest by the message's own length within
// what is left of the budget. Only bytes that arrived are handed on: a short header or
// a short body logs "Chyba čtení" and the received bytes are rendered all the same; a
// length byte below 5 asks for nothing more.
void ReceiveLoop::handleBusMessage()
{
    std::uint8_t* msg = m_buffer.data();
    const std::int64_t start = m_link.clock().tickMs();
    const int header = ReadUpTo(m_link, msg, kBusHeaderBytes, kPayloadBudgetMs);
    int received = header;
    if (header < kBusHeaderBytes) {
        m_log.AppendLogLine(status::kReadError);
    } else {
        const int rest = std::max(0, msg[bus::posDelka] - kBusHeaderBytes);
        const std::int64_t left = std::max<std::int64_t>(0, kPayloadBudgetMs - (m_link.clock().tickMs() - start));
        const int got = ReadUpTo(m_link, msg + kBusHeaderBytes, rest, left);
        received += got;
        if (got < rest)
            m_log.AppendLogLine(status::kReadError);
    }
    if (received > 0)
        m_log.LogBusMessage(msg, static_cast<std::size_t>(received), m_link.HWDelta);
    m_link.HWDelta = -1;
    if (received > 0 && msg[bus::posKind] == bus::kindWait)
        SendBytes(m_link, {pktWaitDone, 2});
}

// Response 9: six identifier bytes. Missing ones are shown as "??" and "Chyba čtení"
// follows.
void ReceiveLoop::handleIButton()
{
    const int got = readPayload(kIButtonBytes);
    m_line = status::kDeviceKey;
    for (int i = 0; i < kIButtonBytes; ++i) {
        m_line += ' ';
        appendHex(m_line, m_buffer.data(), got, i);
    }
    m_log.AppendLogLine(m_line);
    if (got < kIButtonBytes)
        m_log.AppendLogLine(status::kReadError);
}

// Response 17: count n, then n report bytes. Fields that did not arrive (a short
// report, or n below 5) are shown as "??"; "Zkrat na lince D" needs all five fields and
// all of them zero.
void ReceiveLoop::handleCollision()
{
    std::uint8_t count = 0;
    const bool haveCount = ReadUpTo(m_link, &count, 1, kPayloadBudgetMs) == 1;
    const int n = haveCount ? count : 0;
    const int got = n > 0 ? readPayload(n) : 0;
    const std::uint8_t* b = m_buffer.data();
    const bool shortCircuit =
        got >= kCollisionFields && std::all_of(b, b + kCollisionFields, [](std::uint8_t v) { return v == 0; });
    if (shortCircuit) {
        m_log.AppendLogLine(status::kShortCircuit);
    } else {
        static const char* const names[kCollisionFields] = {" Místo=", " Komu=", " Pocatek=", " Konec=", " Zprac="};
        m_line = status::kCollision;
        m_line += ':';
        for (int i = 0; i < kCollisionFields; ++i) {
            m_line += names[i];
            appendHex(m_line, b, got, i);
        }
        if (got > kCollisionFields) {
            m_line += " Data=";
            for (int i = kCollisionFields; i < got; ++i)
                m_line += base::hex2(b[i]);
        }
        m_log.AppendLogLine(m_line);
    }
    if (!haveCount || got < n)
        m_log.AppendLogLine(status::kReadError);
}

} // namespace lumo::link
