#pragma once
#include "bus/MessageValues.h"
#include "overview/SeriesKey.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace lumo::base {
struct NameTables;
} // namespace lumo::base

namespace lumo::overview {

// Points of one series, oldest first. Times are local wall-clock ms (see
// base::splitLocalMs), values as the log shows them (a Long as its unsigned number).
struct Series {
    SeriesKey key;
    bus::ValueForm form = bus::ValueForm::Byte;
    std::vector<std::int64_t> timesMs;
    std::vector<double> values;
    // Points ever added and points dropped from the front to stay within the limit;
    // a reader that has taken `added` points so far knows what is new and what is gone.
    std::uint64_t added = 0;
    std::uint64_t dropped = 0;

    std::size_t size() const { return values.size(); }
};

// Whether a series' value holds from one sample until the next, as a state, a level or
// a count does (whole numbers: Byte, Long, Extended of value type 3 or 13), rather than
// being a measured quantity sampled on its way (floating point): drawn as steps.
constexpr bool holdsBetweenSamples(bus::ValueForm form) { return form != bus::ValueForm::Single; }

// The value series of the traffic, built from the same stream as the log. A message
// makes a point when it is whole and intact (its length byte within what was received,
// its check sum right) and carries a numeric value (Byte, Double, Long, an Extended entry
// of value type 3, 11 or 13); its value must be a finite number. Everything else is
// skipped and counted.
class SeriesStore {
public:
    // tables decide the value types of Extended messages; they must outlive the store.
    // A series keeps at most maxPointsPerSeries points; beyond that its oldest tenth goes.
    explicit SeriesStore(const base::NameTables& tables, std::size_t maxPointsPerSeries = 2'000'000);

    // bytes[0 .. count-1] as received; wallMs its local wall-clock time. True when a
    // point was added.
    bool add(const std::uint8_t* bytes, std::size_t count, std::int64_t wallMs);

    // Series in the order they first appeared.
    const std::vector<Series>& series() const { return m_series; }
    const Series* find(const SeriesKey& key) const;
    void clear();

    // Messages with a numeric value that were skipped: damaged or not a finite number.
    std::uint64_t skipped() const { return m_skipped; }
    // Grows with every point added and every clear (the windows ask whether to redraw).
    std::uint64_t revision() const { return m_revision; }

private:
    const base::NameTables& m_tables;
    std::size_t m_maxPoints;
    std::vector<Series> m_series;
    std::unordered_map<std::uint32_t, std::size_t> m_index;
    std::uint64_t m_skipped = 0;
    std::uint64_t m_revision = 0;
};

} // namespace lumo::overview
