// The overview's Qt-free core: counting messages and keeping value series.
// Target: the statistics take >= 2 000 000 messages a second.
#include "base/Clock.h"
#include "base/NameTables.h"
#include "bus/BusMessage.h"
#include "overview/BusStatistics.h"
#include "overview/SeriesStore.h"
#include "overview/TrafficRecorder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace lumo;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a whole frame in this order: kind, 0xFE, the sender, two zero bytes, the parameters, then
// the length byte and a trailing check byte.
Bytes message(std::uint8_t kind, std::uint8_t odkud, std::vector<std::uint8_t> params)
{
    Bytes m{kind, 0xFE, odkud, 0, 0};
    for (std::uint8_t b : params)
        m.push_back(b);
    // The length counts the check byte that is appended next: a kindByte message with params {3,
    // v} has 7 bytes here, gets 8 as its length and ends with 8 bytes.
    m[bus::posDelka] = static_cast<std::uint8_t>(m.size() + 1);
    // The check byte is computed over the bytes including the length just set, so it must come
    // after that assignment.
    m.push_back(bus::MessageCheckSum(m));
    return m;
}

base::NameTables tables()
{
    base::NameTables t;
    // Five extended types go into two parallel vectors, with a type and its description at the
    // same index.
    for (auto [type, d] : {std::pair<int, const char*>{0, "rezerva"}, {3, "Jas;Procenta"}, {11, "Teplota;°C"},
                           {13, "Citac"}, {4, "Pole;A;B"}}) {
        t.extendedTypes.push_back(static_cast<std::uint8_t>(type));
        t.extendedDescriptions.push_back(d);
    }
    return t;
}

// A busy installation: 40 senders, values of every kind, answers, waits and a few
// configuration messages.
std::vector<Bytes> traffic()
{
    std::vector<Bytes> out;
    // There are 1024 messages so the benchmarks can wrap with a mask. Senders cycle over 0x10 to
    // 0x37, i % 8 gives each of the eight kinds 128 messages, and v is the low byte of i so values
    // vary.
    for (int i = 0; i < 1024; ++i) {
        const auto sender = static_cast<std::uint8_t>(0x10 + i % 40);
        const auto v = static_cast<std::uint8_t>(i);
        switch (i % 8) {
        case 0: out.push_back(message(bus::kindDouble, sender, {1, v, 0, 0xAC, 0x41})); break;
        case 1: out.push_back(message(bus::kindLong, sender, {2, v, 1, 0, 0})); break;
        case 2: out.push_back(message(bus::kindByte, sender, {3, v})); break;
        case 3: out.push_back(message(bus::kindExtended, sender, {2, 0, v, 0, 0xAC, 0x41})); break;
        case 4: out.push_back(message(bus::kindWait, sender, {20})); break;
        case 5: out.push_back(message(bus::kindConfigAnswer, sender, {10, 0x10, 0x00})); break;
        case 6: out.push_back(message(bus::kindAnswer, sender, {11, v, 0, 0xAC, 0x41})); break;
        default: out.push_back(message(bus::kindConfig, sender, {4, 0x10, 0x00, 0x08})); break;
        }
    }
    return out;
}

void BM_StatisticsAddMessage(benchmark::State& state)
{
    const auto msgs = traffic();
    overview::BusStatistics stats;
    std::int64_t t = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        // i++ & 1023 walks the 1024 messages again and again without a division.
        const Bytes& m = msgs[i++ & 1023];
        // t is in microseconds, so both times are passed in milliseconds; the second one is offset
        // by a fixed base.
        stats.addMessage(m.data(), m.size(), t / 1000, 1'700'000'000'000 + t / 1000);
        t += 300; // us: a few thousand messages a second of bus time
    }
    // Reading the count after the loop keeps the compiler from discarding the additions.
    benchmark::DoNotOptimize(stats.messageCount());
    // Items per second is the figure to compare with the two-million target.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatisticsAddMessage);

void BM_SeriesStoreAdd(benchmark::State& state)
{
    const auto msgs = traffic();
    const base::NameTables t = tables();
    overview::SeriesStore store(t);
    // Each message gets a time one above the last, so no two messages share a time.
    std::int64_t time = 1'700'000'000'000;
    std::size_t i = 0;
    for (auto _ : state) {
        const Bytes& m = msgs[i++ & 1023];
        benchmark::DoNotOptimize(store.add(m.data(), m.size(), ++time));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeriesStoreAdd);

// What the receive stream costs per message in the program: both, stamped by the
// system clock.
void BM_RecorderOnTheSystemClock(benchmark::State& state)
{
    const auto msgs = traffic();
    const base::NameTables t = tables();
    base::SystemClock clock;
    overview::BusStatistics stats;
    overview::SeriesStore store(t);
    // The recorder is given the clock and both consumers, so each iteration measures the recorder
    // together with the statistics and the series store.
    overview::TrafficRecorder recorder(clock, &stats, &store);
    std::size_t i = 0;
    for (auto _ : state) {
        const Bytes& m = msgs[i++ & 1023];
        recorder.LogBusMessage(m.data(), m.size(), -1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecorderOnTheSystemClock);

void BM_StatisticsSnapshot(benchmark::State& state)
{
    const auto msgs = traffic();
    overview::BusStatistics stats;
    // 100 000 messages at times i / 10 (ten per step, from 0 to 9 999) are added before timing
    // starts, so only snapshot is measured.
    for (int i = 0; i < 100000; ++i)
        stats.addMessage(msgs[i & 1023].data(), msgs[i & 1023].size(), i / 10, i / 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(stats.snapshot(10000));
}
BENCHMARK(BM_StatisticsSnapshot);

} // namespace

BENCHMARK_MAIN();
