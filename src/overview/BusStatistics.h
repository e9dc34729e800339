#pragma once
#include "overview/SlidingCount.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::overview {

// The line's capacity: 57 600 Bd, ten bit times a byte (start bit, eight data bits, stop
// bit), so 5 760 bytes a second make 100 % load.
constexpr int kLineBaud = 57600;
constexpr int kLineBitsPerByte = 10;
constexpr double kLineBytesPerSecond = static_cast<double>(kLineBaud) / kLineBitsPerByte;

// Windows of the rates and the load figures (ms), and the resolution they are kept in.
constexpr std::int64_t kShortWindowMs = 1000;
constexpr std::int64_t kLongWindowMs = 10000;
constexpr std::int64_t kRateBucketMs = 100;

// A row that has been silent for its fade time starts to fade and is fully faded this
// much later.
constexpr std::int64_t kFadeSpanMs = 2000;
constexpr std::int64_t kDefaultFadeAfterMs = 10000;

// Counts by kind are indexed by the kind code 1..16; index 0 holds every other code.
constexpr std::size_t kKindSlots = 17;

// What one bus address has sent (and the collision reports that name it).
struct SenderRow {
    std::uint8_t address = 0;
    std::optional<std::int32_t> devType;  // from its last intact cfgID answer
    std::array<std::uint64_t, kKindSlots> byKind{};
    std::uint64_t messages = 0;
    std::uint64_t bytes = 0;
    std::uint64_t collisions = 0;  // collision reports whose "Místo" is this address
    std::uint64_t badMessages = 0; // check sum wrong, or shorter than its length byte says
    std::int64_t lastSeenMs = 0;   // monotonic ms of its last message
    std::int64_t lastSeenWallMs = 0; // local wall-clock ms of its last message (0: none yet)
    // Filled by the snapshot:
    double ratePerSecond = 0;      // messages a second over the last 10 s
    std::int64_t ageMs = 0;        // since its last message
    double fade = 0;               // 0 talking .. 1 silent for its fade time + kFadeSpanMs

    std::uint64_t count(std::uint8_t kind) const { return byKind[kind < kKindSlots ? kind : 0]; }
};

// The line as a whole.
struct BusLoad {
    double bytesPerSecondShort = 0; // last 1 s
    double bytesPerSecondLong = 0;  // last 10 s
    double loadShort = 0;           // % of the line's capacity, last 1 s
    double loadLong = 0;            // % of the line's capacity, last 10 s
    double messagesPerSecondLong = 0;
    std::uint64_t messages = 0;
    std::uint64_t bytes = 0;
    std::uint64_t bufferFull = 0;   // "Buffer full" status lines
    std::uint64_t collisions = 0;   // "Kolize" reports
    std::uint64_t shortCircuits = 0; // "Zkrat na lince D"
    std::uint64_t readErrors = 0;   // "Chyba čtení"
    std::uint64_t resets = 0;       // "Reset"
};

struct StatisticsSnapshot {
    std::int64_t nowMs = 0;
    std::int64_t sinceMs = 0;        // when counting started (or was last reset)
    std::vector<SenderRow> senders;  // by address, only addresses that sent or collided
    BusLoad load;
};

// Statistics of the traffic the receive loop reads, fed with the same stream as the log:
// bus messages and the link's status lines. Times are passed in (monotonic ms for rates
// and ages, local wall-clock ms for "last seen"), so a live link, a capture and the
// tests on a virtual clock feed it alike. One fixed slot per address: adding a message
// is O(1) and allocates nothing.
class BusStatistics {
public:
    BusStatistics();

    // bytes[0 .. count-1] as received; byte 2 is the sender. A message too short to
    // name its sender counts for the line only.
    void addMessage(const std::uint8_t* bytes, std::size_t count, std::int64_t monoMs, std::int64_t wallMs);
    // A status line of the link, as the receive loop writes it.
    void addStatusLine(std::string_view text, std::int64_t monoMs);

    // Everything counted, the rates and ages as of nowMs. fadeAfterMs: how long a sender
    // may be silent before its row fades.
    StatisticsSnapshot snapshot(std::int64_t nowMs, std::int64_t fadeAfterMs = kDefaultFadeAfterMs) const;

    // Forgets everything; counting starts again at nowMs.
    void reset(std::int64_t nowMs);

    // Counted messages so far (cheap; the window asks whether anything changed).
    std::uint64_t messageCount() const { return m_load.messages; }

private:
    struct Slot {
        SenderRow row;
        SlidingCount recent{kRateBucketMs, static_cast<int>(kLongWindowMs / kRateBucketMs)};
        bool seen = false;
    };

    void touchStart(std::int64_t monoMs);

    std::vector<Slot> m_slots; // 256, by address
    BusLoad m_load;
    SlidingCount m_lineBytes{kRateBucketMs, static_cast<int>(kLongWindowMs / kRateBucketMs)};
    SlidingCount m_lineMessages{kRateBucketMs, static_cast<int>(kLongWindowMs / kRateBucketMs)};
    std::int64_t m_sinceMs = 0;
    bool m_started = false;
};

// 0 while a sender is younger than fadeAfterMs, rising to 1 over the next kFadeSpanMs.
double fadeLevel(std::int64_t ageMs, std::int64_t fadeAfterMs);

// The address of a collision line ("Kolize: Místo=21 Komu=..."): its "Místo" byte.
std::optional<std::uint8_t> collisionPlace(std::string_view line);

} // namespace lumo::overview
