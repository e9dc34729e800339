/*
 * Counts events in a ring of fixed-width buckets, where each bucket number maps to a slot by
 * modulo. add empties the slots passed over since the newest event before counting, so a slot
 * never mixes two rounds. sum walks back from the current bucket, skipping buckets after the
 * newest and stopping at those older than the ring. spanMs and perSecond turn that sum into a
 * rate.
 */
#include "overview/SlidingCount.h"

#include <algorithm>

namespace lumo::overview {

namespace {
// Rounds toward minus infinity, so -1 ms with 100 ms buckets is bucket -1 rather than 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// Gives a non-negative slot: bucket -1 in a ring of 10 maps to slot 9.
std::size_t slotOf(std::int64_t bucket, std::int64_t ring) { return static_cast<std::size_t>(((bucket % ring) + ring) % ring); }
} // namespace

SlidingCount::SlidingCount(std::int64_t bucketMs, int buckets)
    : m_bucketMs(std::max<std::int64_t>(bucketMs, 1)), m_counts(static_cast<std::size_t>(std::max(buckets, 1)), 0),
      m_newest(0)
{
}

std::int64_t SlidingCount::bucketOf(std::int64_t timeMs) const { return floorDiv(timeMs, m_bucketMs); }

int SlidingCount::bucketsIn(std::int64_t windowMs) const
{
    // Rounds up, so 1500 ms with 1000 ms buckets covers 2 buckets. The result is clamped to
    // between 1 and the ring size.
    const std::int64_t n = (windowMs + m_bucketMs - 1) / m_bucketMs;
    return static_cast<int>(std::clamp<std::int64_t>(n, 1, static_cast<std::int64_t>(m_counts.size())));
}

void SlidingCount::clear()
{
    std::fill(m_counts.begin(), m_counts.end(), 0);
    m_any = false;
    m_newest = 0;
}

void SlidingCount::add(std::int64_t timeMs, std::uint64_t amount)
{
    const auto ring = static_cast<std::int64_t>(m_counts.size());
    const std::int64_t b = bucketOf(timeMs);
    if (!m_any) {
        m_any = true;
        m_newest = b;
    } else if (b > m_newest) {
        // The buckets passed over since the newest event start empty.
        const std::int64_t gap = std::min(b - m_newest, ring);
        for (std::int64_t i = 1; i <= gap; ++i)
            m_counts[slotOf(m_newest + i, ring)] = 0;
        m_newest = b;
    } else if (b <= m_newest - ring) {
        return;
    }
    m_counts[slotOf(b, ring)] += amount;
}

std::uint64_t SlidingCount::sum(std::int64_t nowMs, std::int64_t windowMs) const
{
    if (!m_any)
        return 0;
    const auto ring = static_cast<std::int64_t>(m_counts.size());
    const std::int64_t now = bucketOf(nowMs);
    const int k = bucketsIn(windowMs);
    std::uint64_t total = 0;
    for (int i = 0; i < k; ++i) {
        const std::int64_t b = now - i;
        // Buckets after the newest event had nothing added, and their slots may still hold older
        // counts, so they are skipped. Buckets older than the ring end the walk.
        if (b > m_newest)
            continue;
        if (b <= m_newest - ring)
            break;
        total += m_counts[slotOf(b, ring)];
    }
    return total;
}

std::int64_t SlidingCount::spanMs(std::int64_t nowMs, std::int64_t windowMs, std::int64_t sinceMs) const
{
    // With 1000 ms buckets, now at 12,300 and a 10,000 ms window, the first bucket is 3, so start
    // is 3000 and the span is 9300, unless sinceMs is later.
    const std::int64_t first = bucketOf(nowMs) - bucketsIn(windowMs) + 1;
    const std::int64_t start = std::max(first * m_bucketMs, sinceMs);
    return std::max(nowMs - start, m_bucketMs);
}

double SlidingCount::perSecond(std::int64_t nowMs, std::int64_t windowMs, std::int64_t sinceMs) const
{
    return static_cast<double>(sum(nowMs, windowMs)) * 1000.0 /
           static_cast<double>(spanMs(nowMs, windowMs, sinceMs));
}

} // namespace lumo::overview
