#include "sim/CaptureReplay.h"

#include <algorithm>
#include <cmath>

namespace lumo::sim {

namespace {
constexpr std::size_t kHeaderBytes = 5;   // kind, Komu, Odkud, Delka, UID
constexpr std::size_t kLengthByte = 3;
constexpr std::int32_t kNoHardwareTime = 0xFFFF;

// A message as the configurator sends it: its own length byte says how long it is (a
// length below the header's size still comes with the whole header).
bool whole(const std::vector<std::uint8_t>& m)
{
    return m.size() >= kHeaderBytes && m.size() == std::max<std::size_t>(kHeaderBytes, m[kLengthByte]);
}
} // namespace

CaptureReplay::CaptureReplay(const std::string& path, double speed, double maxGapSeconds)
    : m_reader(std::make_unique<bus::CaptureReader>(path)), m_speed(speed > 0 ? speed : 1.0),
      m_maxGapUs(static_cast<std::int64_t>(std::llround((maxGapSeconds > 0 ? maxGapSeconds : kDefaultMaxGapSeconds) * 1e6)))
{
    fetch();
}

CaptureReplay::~CaptureReplay() = default;

void CaptureReplay::fetch()
{
    m_havePending = false;
    while (m_reader->next(m_event)) {
        if (m_event.kind == bus::CaptureEvent::Kind::Start) {
            // Recordings joined into one file: the time between them was never on the
            // bus, and the next one's first time report counts from its own start.
            if (m_lastPcUs >= 0)
                m_newRecording = true;
            continue;
        }
        if (m_event.kind != bus::CaptureEvent::Kind::Message)
            continue;
        if (!whole(m_event.bytes)) {
            ++m_leftOut;
            continue;
        }
        m_pending.shortenedFromUs = 0;
        if (m_lastPcUs >= 0 && !m_newRecording) {
            const bool reported = m_event.hwDelta >= 0 && m_event.hwDelta < kNoHardwareTime;
            const std::int64_t gapUs =
                reported ? std::int64_t{m_event.hwDelta} * 1000 : std::max<std::int64_t>(0, m_event.utcUs - m_lastPcUs);
            double playUs = static_cast<double>(gapUs) / m_speed;
            if (playUs > static_cast<double>(m_maxGapUs)) {
                m_pending.shortenedFromUs = std::llround(playUs);
                playUs = static_cast<double>(m_maxGapUs);
                ++m_gapsShortened;
            }
            m_playUs += playUs;
        }
        m_newRecording = false;
        m_lastPcUs = m_event.utcUs;
        m_pending.message = m_event.bytes;
        m_pending.hwDelta = m_event.hwDelta;
        m_pending.number = ++m_fetched;
        m_havePending = true;
        return;
    }
}

void CaptureReplay::hostPurged(std::int64_t nowUs)
{
    if (m_started)
        return;
    m_armed = true;
    m_armedUs = nowUs;
}

void CaptureReplay::hostRequest(std::int64_t)
{
    if (!m_started)
        m_armed = false;
}

bool CaptureReplay::next(std::int64_t nowUs, Item& item)
{
    if (!m_started) {
        if (!m_armed || nowUs < m_armedUs + kLeadMs * 1000)
            return false;
        m_started = true;
        m_startUs = m_armedUs + kLeadMs * 1000;
    }
    if (!m_havePending)
        return false;
    const std::int64_t due = m_startUs + static_cast<std::int64_t>(std::llround(m_playUs));
    if (due > nowUs)
        return false;
    item = m_pending;
    item.atUs = due;
    ++m_played;
    fetch();
    if (item.shortenedFromUs > 0 && m_onGapShortened)
        m_onGapShortened(item);
    return true;
}

} // namespace lumo::sim
