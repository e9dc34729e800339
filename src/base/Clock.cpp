/*
 * Implements the two clocks, the calendar split and BusyWait. SystemClock takes ticks and its
 * nanosecond counter from the steady clock, UTC from the system clock and the zone offset from the
 * operating system's rules. VirtualClock moves its microsecond time by the auto step on each tick
 * or counter read. BusyWait sleeps toward a counter target, or spins on tickMs when there is no
 * counter.
 */
#include "base/Clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace lumo::base {

namespace {
// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    // Worked example for z = 0: era 4, doe 135080, yoe 369, doy 306, mp 10, giving day 1, month 1,
    // year 369 + 1600 + 1 = 1970.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so mp 10 and 11 are January and February of the following year,
    // hence the +1 below.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division truncates toward zero; the step below makes it round down, e.g. floorDiv(-1,
    // 1000) is -1, not 0.
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
// The zone offset (local minus UTC, ms) in force at the instant utcMs.
std::int64_t localOffsetMs(std::int64_t utcMs)
{
#ifdef _WIN32
    // The system's own zone rules: the C runtime's localtime would read a TZ variable
    // in its own format and take a Linux-style zone name for UTC.
    constexpr std::int64_t kFileTimeEpochMs = 11'644'473'600'000; // 1601-01-01 to 1970-01-01
    const auto fileTime = static_cast<std::uint64_t>(utcMs + kFileTimeEpochMs) * 10'000;
    FILETIME utcFt{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
    SYSTEMTIME utcSt{}, localSt{};
    FILETIME localFt{};
    if (!::FileTimeToSystemTime(&utcFt, &utcSt) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utcSt, &localSt) ||
        !::SystemTimeToFileTime(&localSt, &localFt))
        return 0;
    const auto local = (static_cast<std::uint64_t>(localFt.dwHighDateTime) << 32) | localFt.dwLowDateTime;
    // Both sides lose the sub-millisecond part alike.
    return static_cast<std::int64_t>(local / 10'000) - static_cast<std::int64_t>(fileTime / 10'000);
#else
    // Rounded down, so -1 ms asks for the zone in force at second -1, not second 0.
    const std::time_t secs = static_cast<std::time_t>(floorDiv(utcMs, 1000));
    std::tm local{};
    localtime_r(&secs, &local);
    return static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
#endif
}
} // namespace

LocalTime splitLocalMs(std::int64_t localMs)
{
    LocalTime t;
    // Example: localMs -1 gives days -1 and rest 86 399 999, i.e. 1969-12-31 23:59:59.999.
    const std::int64_t days = floorDiv(localMs, 86'400'000);
    std::int64_t rest = localMs - days * 86'400'000;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3'600'000);
    rest %= 3'600'000;
    t.minute = static_cast<int>(rest / 60'000);
    rest %= 60'000;
    t.second = static_cast<int>(rest / 1000);
    t.millisecond = static_cast<int>(rest % 1000);
    return t;
}

std::int64_t SystemClock::tickMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool SystemClock::queryCounter(std::int64_t& value)
{
    using namespace std::chrono;
    value = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    return true;
}

std::int64_t SystemClock::counterFrequency() { return 1'000'000'000; }

void SystemClock::sleepMs(std::int64_t ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SystemClock::sleepUs(std::int64_t us)
{
    if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// The microseconds are floored to ms, so instants before 1970 round down as the localMsFromUtcMs
// identity requires.
std::int64_t SystemClock::localTimeMs() { return localMsFromUtcMs(floorDiv(utcTimeUs(), 1000)); }

std::int64_t SystemClock::utcTimeUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::localMsFromUtcMs(std::int64_t utcMs)
{
    return utcMs + localOffsetMs(utcMs);
}

std::int64_t VirtualClock::tickMs()
{
    // Time moves before it is read, so a loop that only polls still advances: with the default 10
    // µs step, 100 calls pass 1 ms.
    m_nowUs += m_autoStepUs;
    return m_nowUs / 1000;
}

bool VirtualClock::queryCounter(std::int64_t& value)
{
    if (!m_counterAvailable)
        return false;
    m_nowUs += m_autoStepUs;
    value = m_nowUs;
    return true;
}

void BusyWait(Clock& clock, std::int64_t ticks)
{
    std::int64_t start = 0;
    if (clock.queryCounter(start)) {
        const std::int64_t frequency = clock.counterFrequency();
        // ticks / 10 is the wait in 100 ns units: 100 000 ticks (1 ms) on a 1 GHz counter gives 10
        // 000 × 10^9 / 10^7 = 1 000 000 counts. Fewer than 10 ticks wait nothing.
        const std::int64_t target = start + (ticks / 10) * frequency / 10'000'000;
        std::int64_t now = start;
        while (now < target) {
            // Rounded up, so that a wake-up a little early is the rare case.
            clock.sleepUs(std::max<std::int64_t>(1, ((target - now) * 1'000'000 + frequency - 1) / frequency));
            if (!clock.queryCounter(now))
                break;
        }
        return;
    }
    // The millisecond fallback truncates, so waits under 1 ms end at once and longer ones spin on
    // tickMs without sleeping.
    const std::int64_t target = clock.tickMs() + ticks / 100'000;
    while (clock.tickMs() < target) {
    }
}

} // namespace lumo::base
