/*
 * Stamps each bus message as it arrives and hands it to the statistics (monotonic tick plus wall
 * time) and to SampleTimes. Status lines reach only the statistics. settle() flushes SampleTimes,
 * which exists only when a series store was given.
 */
#include "overview/TrafficRecorder.h"

#include "base/Clock.h"
#include "overview/BusStatistics.h"
#include "overview/SampleTimes.h"
#include "overview/SeriesStore.h"

namespace lumo::overview {

TrafficRecorder::TrafficRecorder(base::Clock& clock, BusStatistics* statistics, SeriesStore* series)
    : m_clock(clock), m_statistics(statistics), m_times(series ? std::make_unique<SampleTimes>(*series) : nullptr)
{
}

TrafficRecorder::~TrafficRecorder() = default;

void TrafficRecorder::LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta)
{
    // The clock is read once, so the statistics and the series get the same wall time.
    const std::int64_t wall = m_clock.localTimeMs();
    if (m_statistics)
        m_statistics->addMessage(bytes, count, m_clock.tickMs(), wall);
    if (m_times)
        m_times->add(bytes, count, wall, hwDelta);
}

void TrafficRecorder::AppendLogLine(std::string_view text)
{
    if (m_statistics)
        m_statistics->addStatusLine(text, m_clock.tickMs());
}

void TrafficRecorder::settle()
{
    if (m_times)
        m_times->finish();
}

} // namespace lumo::overview
