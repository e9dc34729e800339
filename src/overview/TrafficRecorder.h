#pragma once
#include "link/ReceiveLog.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace lumo::base {
class Clock;
} // namespace lumo::base

namespace lumo::overview {

class BusStatistics;
class SeriesStore;

// The receive loop's output, passed on to several logs in turn (the traffic log, the
// statistics, a recorder). Null entries are skipped.
class ReceiveFanOut final : public link::ReceiveLog {
public:
    ReceiveFanOut(std::initializer_list<link::ReceiveLog*> logs) : m_logs(logs) {}
    void add(link::ReceiveLog* log) { m_logs.push_back(log); }

    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override
    {
        for (link::ReceiveLog* l : m_logs)
            if (l)
                l->LogBusMessage(bytes, count, hwDelta);
    }
    void AppendLogLine(std::string_view text) override
    {
        for (link::ReceiveLog* l : m_logs)
            if (l)
                l->AppendLogLine(text);
    }
    void ScrollToEnd() override
    {
        for (link::ReceiveLog* l : m_logs)
            if (l)
                l->ScrollToEnd();
    }
    void linkClosed(std::string_view text) override
    {
        for (link::ReceiveLog* l : m_logs)
            if (l)
                l->linkClosed(text);
    }
    void connectionLine(std::string_view text) override
    {
        for (link::ReceiveLog* l : m_logs)
            if (l)
                l->connectionLine(text);
    }

private:
    std::vector<link::ReceiveLog*> m_logs;
};

// Feeds what the receive loop reads into the statistics and the value series, stamped
// with the clock as it arrives (monotonic ms for the statistics, local wall-clock ms for
// the series and "last seen"). Either target may be null.
class TrafficRecorder final : public link::ReceiveLog {
public:
    TrafficRecorder(base::Clock& clock, BusStatistics* statistics, SeriesStore* series)
        : m_clock(clock), m_statistics(statistics), m_series(series)
    {
    }

    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override;
    void AppendLogLine(std::string_view text) override;
    void ScrollToEnd() override {}

private:
    base::Clock& m_clock;
    BusStatistics* m_statistics;
    SeriesStore* m_series;
};

} // namespace lumo::overview
