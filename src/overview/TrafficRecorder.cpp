#include "overview/TrafficRecorder.h"

#include "base/Clock.h"
#include "overview/BusStatistics.h"
#include "overview/SeriesStore.h"

namespace lumo::overview {

void TrafficRecorder::LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t)
{
    const std::int64_t wall = m_clock.localTimeMs();
    if (m_statistics)
        m_statistics->addMessage(bytes, count, m_clock.tickMs(), wall);
    if (m_series)
        m_series->add(bytes, count, wall);
}

void TrafficRecorder::AppendLogLine(std::string_view text)
{
    if (m_statistics)
        m_statistics->addStatusLine(text, m_clock.tickMs());
}

} // namespace lumo::overview
