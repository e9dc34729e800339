#pragma once
#include "link/ReceiveLog.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

namespace lumo::base {
class Clock;
} // namespace lumo::base

namespace lumo::overview {

class BusStatistics;
class SampleTimes;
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
// "last seen"). The series get their points at the times SampleTimes gives them, once a
// read is over: settle() ends it. The receive loop runs on the reader's thread, so
// whoever looks at the series between passes settles first. Either target may be null.
class TrafficRecorder final : public link::ReceiveLog {
public:
    TrafficRecorder(base::Clock& clock, BusStatistics* statistics, SeriesStore* series);
    ~TrafficRecorder() override;

    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override;
    void AppendLogLine(std::string_view text) override;
    void ScrollToEnd() override {}

    // Every message read so far becomes a point of the series.
    void settle();

private:
    base::Clock& m_clock;
    BusStatistics* m_statistics;
    std::unique_ptr<SampleTimes> m_times; // null without series
};

} // namespace lumo::overview
