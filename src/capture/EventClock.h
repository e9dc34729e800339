#pragma once
#include "base/Clock.h"

#include <cstdint>

namespace lumo::capture {

// A clock that can be held at the time of one event: while held, the wall-clock reads
// (localTimeMs, utcTimeUs) give that event's time; everything else, and every read while
// not held, comes from the clock it wraps. The log's renderer runs on it so that a
// capture played back shows the recorded times in its time lines, and so that the live
// log of a recording shows exactly the times the file keeps.
class EventClock final : public base::Clock {
public:
    explicit EventClock(base::Clock& inner) : m_inner(inner) {}

    // utcUs: microseconds since 1970 UTC, as in a capture file.
    void hold(std::int64_t utcUs)
    {
        m_held = true;
        m_heldUs = utcUs;
    }
    void release() { m_held = false; }
    bool held() const { return m_held; }

    std::int64_t tickMs() override { return m_inner.tickMs(); }
    bool queryCounter(std::int64_t& value) override { return m_inner.queryCounter(value); }
    std::int64_t counterFrequency() override { return m_inner.counterFrequency(); }
    void sleepMs(std::int64_t ms) override { m_inner.sleepMs(ms); }
    void sleepUs(std::int64_t us) override { m_inner.sleepUs(us); }
    std::int64_t localTimeMs() override;
    std::int64_t utcTimeUs() override { return m_held ? m_heldUs : m_inner.utcTimeUs(); }
    std::int64_t localMsFromUtcMs(std::int64_t utcMs) override;

private:
    base::Clock& m_inner;
    bool m_held = false;
    std::int64_t m_heldUs = 0;
    // The zone offset of the last quarter hour asked for: zones change their offset only
    // at quarter hours, and asking the system for it costs about a microsecond.
    std::int64_t m_offsetSlot = -1;
    std::int64_t m_offsetMs = 0;
};

} // namespace lumo::capture
