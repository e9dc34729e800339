#include "overview/SampleTimes.h"

#include "overview/SeriesStore.h"

#include <algorithm>

namespace lumo::overview {

namespace {

// 65535 stands for no hardware time, as in the log's time line.
bool reported(std::int32_t hwDelta) { return hwDelta >= 0 && hwDelta < 65535; }

} // namespace

void SampleTimes::add(const std::uint8_t* bytes, std::size_t count, std::int64_t readMs, std::int32_t hwDelta)
{
    if (!m_held.empty()) {
        const std::int64_t sinceLast = readMs - m_held.back().readMs;
        // A clock set back starts afresh too (a capture joined to an older one).
        if (sinceLast > kReadGapMs || sinceLast < 0 || readMs - m_held.front().readMs > kMaxReadMs)
            finish();
    }
    Held h;
    h.bytes.assign(bytes, bytes + count);
    h.readMs = readMs;
    h.hwDelta = hwDelta;
    m_held.push_back(std::move(h));
}

void SampleTimes::finish()
{
    const std::size_t n = m_held.size();
    if (n == 0)
        return;
    // Back from the newest: each message happened its successor's report before it,
    // and no later than it was read.
    m_times.assign(n, 0);
    m_times[n - 1] = m_held[n - 1].readMs;
    for (std::size_t k = n - 1; k-- > 0;) {
        const std::int32_t d = m_held[k + 1].hwDelta;
        m_times[k] = std::min(m_held[k].readMs, m_times[k + 1] - (reported(d) ? d : 0));
    }
    for (std::size_t k = 0; k < n; ++k) {
        // Not before the last point, unless the PC's clock went back past it.
        if (m_lastMs <= m_held[k].readMs)
            m_times[k] = std::max(m_times[k], m_lastMs);
        m_lastMs = m_times[k];
        if (m_store.add(m_held[k].bytes.data(), m_held[k].bytes.size(), m_times[k]))
            ++m_points;
    }
    m_held.clear();
}

} // namespace lumo::overview
