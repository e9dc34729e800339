#pragma once
#include <cstdint>
#include <vector>

namespace lumo::overview {

// A count over a sliding stretch of time, kept in fixed buckets (a ring). Times are
// milliseconds on one monotonic scale; adding is O(1), reading a window walks its
// buckets. An event older than the ring is dropped; time running backwards within the
// ring lands in the bucket it belongs to.
class SlidingCount {
public:
    SlidingCount(std::int64_t bucketMs, int buckets);

    void add(std::int64_t timeMs, std::uint64_t amount);
    void clear();

    // Sum over the buckets that a window of windowMs ending with nowMs's bucket covers
    // (the current, partly elapsed bucket included).
    std::uint64_t sum(std::int64_t nowMs, std::int64_t windowMs) const;

    // The time those buckets stand for, from the start of the oldest of them (or from
    // sinceMs when that is later: nothing could be seen before it) to nowMs, and at
    // least one bucket, so that a first event does not read as an endless rate.
    std::int64_t spanMs(std::int64_t nowMs, std::int64_t windowMs, std::int64_t sinceMs) const;

    // sum / span, per second.
    double perSecond(std::int64_t nowMs, std::int64_t windowMs, std::int64_t sinceMs) const;

    std::int64_t bucketMs() const { return m_bucketMs; }

private:
    std::int64_t bucketOf(std::int64_t timeMs) const;
    int bucketsIn(std::int64_t windowMs) const;

    std::int64_t m_bucketMs;
    std::vector<std::uint64_t> m_counts;
    std::int64_t m_newest; // bucket number of the newest event; buckets after it are empty
    bool m_any = false;
};

} // namespace lumo::overview
