/*
 * Keeps one Series per key. m_index maps the packed key to the series' position in m_series, and
 * both are emptied together. add filters the message, creates the series on its first point, trims
 * the series when it is full, and then appends the point.
 */
#include "overview/SeriesStore.h"

#include "bus/BusMessage.h"

#include <algorithm>
#include <cmath>

namespace lumo::overview {

// The floor of 10 makes the trim below drop at least one point.
SeriesStore::SeriesStore(const base::NameTables& tables, std::size_t maxPointsPerSeries)
    : m_tables(tables), m_maxPoints(std::max<std::size_t>(maxPointsPerSeries, 10))
{
}

bool SeriesStore::add(const std::uint8_t* bytes, std::size_t count, std::int64_t wallMs)
{
    const auto v = bus::numericValue(bytes, count, m_tables);
    // A message without a numeric value returns false and is not counted as skipped. Only numeric
    // messages that are damaged or not finite are counted.
    if (!v)
        return false;
    const double value = v->value();
    if (!bus::isIntactMessage(bytes, count) || !std::isfinite(value)) {
        ++m_skipped;
        return false;
    }
    const SeriesKey key{bytes[bus::posOdkud], v->kind, v->id};
    auto [it, fresh] = m_index.try_emplace(key.packed(), m_series.size());
    if (fresh) {
        Series s;
        s.key = key;
        s.form = v->form;
        m_series.push_back(std::move(s));
    }
    Series& s = m_series[it->second];
    // With the default limit of 2,000,000, a full series loses its oldest 200,000 points. dropped
    // grows by that amount while added keeps counting every point.
    if (s.values.size() >= m_maxPoints) {
        const std::size_t drop = m_maxPoints / 10;
        s.timesMs.erase(s.timesMs.begin(), s.timesMs.begin() + static_cast<std::ptrdiff_t>(drop));
        s.values.erase(s.values.begin(), s.values.begin() + static_cast<std::ptrdiff_t>(drop));
        s.dropped += drop;
    }
    s.timesMs.push_back(wallMs);
    s.values.push_back(value);
    ++s.added;
    ++m_revision;
    return true;
}

const Series* SeriesStore::find(const SeriesKey& key) const
{
    const auto it = m_index.find(key.packed());
    return it == m_index.end() ? nullptr : &m_series[it->second];
}

void SeriesStore::clear()
{
    m_series.clear();
    m_index.clear();
    m_skipped = 0;
    ++m_revision;
}

} // namespace lumo::overview
