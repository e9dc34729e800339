#pragma once
#include <cstdint>

namespace lumo::base {

// Calendar fields of a local time, millisecond resolution.
struct LocalTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Milliseconds since 1970-01-01 00:00:00.000 *local* time (UTC shifted by the zone
// offset in force) split into calendar fields. Works for any value, negative included.
LocalTime splitLocalMs(std::int64_t localMs);

// Time source of the whole program. Everything that waits, spins or time-stamps goes
// through it, so tests and the simulated configurator can share a virtual clock.
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds for time budgets and time-outs.
    virtual std::int64_t tickMs() = 0;
    // High-resolution counter; false when the counter cannot be read.
    virtual bool queryCounter(std::int64_t& value) = 0;
    // Counts per second of queryCounter.
    virtual std::int64_t counterFrequency() = 0;
    virtual void sleepMs(std::int64_t ms) = 0;
    // Sleeps the thread (no event processing) for microseconds.
    virtual void sleepUs(std::int64_t us) = 0;
    // Local wall-clock time in ms (see splitLocalMs).
    virtual std::int64_t localTimeMs() = 0;
    // Wall-clock time as microseconds since 1970-01-01 00:00:00 UTC (capture files stamp
    // events with it). A clock that knows no time zone keeps local time as UTC.
    virtual std::int64_t utcTimeUs() { return localTimeMs() * 1000; }
    // The local time (ms, see splitLocalMs) of a UTC instant given in ms, in the zone
    // localTimeMs reports: localTimeMs() == localMsFromUtcMs(utcTimeUs() / 1000), rounded down.
    virtual std::int64_t localMsFromUtcMs(std::int64_t utcMs) { return utcMs; }
};

// The operating system's clocks.
class SystemClock final : public Clock {
public:
    std::int64_t tickMs() override;
    bool queryCounter(std::int64_t& value) override;
    std::int64_t counterFrequency() override;
    void sleepMs(std::int64_t ms) override;
    void sleepUs(std::int64_t us) override;
    std::int64_t localTimeMs() override;
    std::int64_t utcTimeUs() override;
    std::int64_t localMsFromUtcMs(std::int64_t utcMs) override;
};

// Deterministic clock for tests, benchmarks of logic and the simulator. Time is kept
// in microseconds and only moves when asked: by sleepMs, by advanceUs, and by a small
// automatic step on every query, so that loops spinning on the clock always end.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::int64_t autoStepUs = 10) : m_autoStepUs(autoStepUs) {}

    std::int64_t tickMs() override;
    bool queryCounter(std::int64_t& value) override;
    std::int64_t counterFrequency() override { return 1'000'000; }
    void sleepMs(std::int64_t ms) override
    {
        m_nowUs += ms * 1000;
        ++m_sleeps;
    }
    void sleepUs(std::int64_t us) override
    {
        m_nowUs += us;
        ++m_sleeps;
    }
    std::int64_t localTimeMs() override { return m_localBaseMs + m_nowUs / 1000; }
    // Its zone is UTC: local time and UTC are the same.
    std::int64_t utcTimeUs() override { return m_localBaseMs * 1000 + m_nowUs; }

    std::int64_t nowUs() const { return m_nowUs; }
    // How often a sleep was asked for: the wake-ups a wait would cost on a real clock.
    long sleeps() const { return m_sleeps; }
    void advanceUs(std::int64_t us) { m_nowUs += us; }
    void setAutoStepUs(std::int64_t us) { m_autoStepUs = us; }
    // Local time (ms, see splitLocalMs) that corresponds to virtual time 0.
    void setLocalBaseMs(std::int64_t ms) { m_localBaseMs = ms; }
    void setCounterAvailable(bool available) { m_counterAvailable = available; }

private:
    std::int64_t m_nowUs = 0;
    std::int64_t m_autoStepUs;
    std::int64_t m_localBaseMs = 0;
    bool m_counterAvailable = true;
    long m_sleeps = 0;
};

// Blocks for ticks x 10 ns (100 000 ticks = 1 ms), timed on the high-resolution counter,
// or on the millisecond tick when the counter cannot be read. Never yields to the event
// loop. The thread sleeps: the wait never ends early and ends late by the scheduler's
// slack (tens of microseconds on Linux). Spinning the last stretch for precision cost
// the receive loop a few percent of a core on a busy bus, and its 5 ms poll wait and the
// bootloader's 2 ms pause are minimums that a little more does not harm.
void BusyWait(Clock& clock, std::int64_t ticks);

} // namespace lumo::base
