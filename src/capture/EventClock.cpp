/*
 * Gives a held event's time while held and converts UTC to local with a zone offset cached per
 * quarter-hour slot, so the wrapped clock is asked at most once per slot.
 */
#include "capture/EventClock.h"

namespace lumo::capture {

namespace {
constexpr std::int64_t kSlotMs = 15 * 60 * 1000;

// Rounds toward negative infinity, unlike /: floorDiv(-1, 1000) is -1, not 0, so times before 1970
// fall in the right slot.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
} // namespace

std::int64_t EventClock::localTimeMs()
{
    return m_held ? localMsFromUtcMs(floorDiv(m_heldUs, 1000)) : m_inner.localTimeMs();
}

std::int64_t EventClock::localMsFromUtcMs(std::int64_t utcMs)
{
    const std::int64_t slot = floorDiv(utcMs, kSlotMs);
    if (slot != m_offsetSlot) {
        const std::int64_t slotStart = slot * kSlotMs;
        m_offsetMs = m_inner.localMsFromUtcMs(slotStart) - slotStart;
        m_offsetSlot = slot;
    }
    return utcMs + m_offsetMs;
}

} // namespace lumo::capture
