#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace lumo::overview {

class SeriesStore;

// The times of the value series' points. A receive pass reads at once what the
// configurator queued since the pass before, so the messages of one pass carry (almost)
// the same PC time. Where the configurator sent its time report before a message (the
// bus time since the message before it, in ms), the messages read together are spread
// as they were on the bus, counted back from the newest of them; a message never gets a
// time after the one it was read at, and points never go back in time. Without time
// reports every message keeps the time it was read at.
//
// A message is held until its read is known to be over: the next message is read more
// than kReadGapMs later, the read has gone on for kMaxReadMs, or finish() says so (the
// receive pass has ended, the capture is read).
class SampleTimes {
public:
    // Messages of one pass are read at most a poll wait (5 ms) and a message's reading
    // apart; passes begin a receive tick (50 ms) apart.
    static constexpr std::int64_t kReadGapMs = 20;
    // Endless traffic keeps a pass going: its points are released after this, so the
    // plot lags at most this much and the configurator's clock drifts little meanwhile.
    static constexpr std::int64_t kMaxReadMs = 1000;

    explicit SampleTimes(SeriesStore& store) : m_store(store) {}

    // One message as received: bytes[0 .. count-1]; readMs the local wall-clock time it
    // was read at; hwDelta the time report before it, in ms (-1 or 65535: none).
    void add(const std::uint8_t* bytes, std::size_t count, std::int64_t readMs, std::int32_t hwDelta);
    // The messages held become points.
    void finish();

    // Points added to the store so far.
    std::uint64_t points() const { return m_points; }

private:
    struct Held {
        std::vector<std::uint8_t> bytes;
        std::int64_t readMs = 0;
        std::int32_t hwDelta = -1;
    };

    SeriesStore& m_store;
    std::vector<Held> m_held;
    std::vector<std::int64_t> m_times; // scratch for finish()
    std::int64_t m_lastMs = std::numeric_limits<std::int64_t>::min(); // of the last point
    std::uint64_t m_points = 0;
};

} // namespace lumo::overview
