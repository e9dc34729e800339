// What the overview costs the program while the bus is saturated.
// Target: <= 1 % of a core for the receive-stream tap plus an open overview window
// (four refreshes a second, painted), i.e. <= 10 ms of work per second of bus traffic.
#include "base/Clock.h"
#include "base/NameTables.h"
#include "bus/BusMessage.h"
#include "overview/BusStatistics.h"
#include "overview/SeriesStore.h"
#include "overview/TrafficRecorder.h"
#include "overview/gui/BusOverviewWindow.h"

#include <QApplication>

#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace lumo;

namespace {

// 57 600 Bd at ten bits a byte: 5 760 bytes a second, here as 11-byte value messages
// from 30 senders.
constexpr int kMessagesPerSecond = 5760 / 11;

std::vector<std::vector<std::uint8_t>> saturatedSecond()
{
    std::vector<std::vector<std::uint8_t>> out;
    for (int i = 0; i < kMessagesPerSecond; ++i) {
        const auto sender = static_cast<std::uint8_t>(0x10 + i % 30);
        std::vector<std::uint8_t> m{bus::kindDouble, 0xFE, sender, 11, 0, 1, static_cast<std::uint8_t>(i), 0, 0xAC, 0x41};
        m.push_back(bus::MessageCheckSum(m));
        out.push_back(m);
    }
    return out;
}

// One iteration is one second of bus time: every message through the tap, and
// (when the window is open) four refreshes with their painting. The CPU time of an
// iteration against that second is the share of a core: 10 ms = 1 %.
void run(benchmark::State& state, bool windowOpen)
{
    base::VirtualClock clock(0);
    base::NameTables tables;
    overview::BusStatistics stats;
    overview::SeriesStore store(tables);
    overview::TrafficRecorder recorder(clock, &stats, &store);
    overview::BusOverviewWindow window(stats, clock, tables);
    if (windowOpen) {
        window.show();
        QApplication::processEvents();
    }
    const auto second = saturatedSecond();
    const std::int64_t stepUs = 1'000'000 / kMessagesPerSecond;
    for (auto _ : state) {
        for (int quarter = 0; quarter < 4; ++quarter) {
            for (int i = quarter * kMessagesPerSecond / 4; i < (quarter + 1) * kMessagesPerSecond / 4; ++i) {
                clock.advanceUs(stepUs);
                recorder.LogBusMessage(second[static_cast<std::size_t>(i)].data(), second[static_cast<std::size_t>(i)].size(), -1);
            }
            if (windowOpen) {
                window.refresh();
                QApplication::processEvents();
            }
        }
    }
}

void BM_SaturatedSecondWindowClosed(benchmark::State& state) { run(state, false); }
void BM_SaturatedSecondWindowOpen(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_SaturatedSecondWindowClosed)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SaturatedSecondWindowOpen)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) { return runQtBenchmarks(argc, argv); }
