// Days-long sessions: the window's log under its ceiling of lines.
// Targets: 50 000 000 lines of the simulated installation through a log with the default
// ceiling keep the document under 1 GB (its own memoryUsage() and the peak resident size
// of a fresh process); appending with the ceiling (drops included) within 10 % of
// appending without it, measured in the same run.
//
//   bench_log_memory                      the append benchmarks
//   bench_log_memory --session [LINES]    one long session in this (fresh) process:
//                                         LINES (50 000 000) lines through a log with
//                                         the default ceiling; prints the peak
//                                         resident size and the document's figures
#include "base/Clock.h"
#include "base/NameTables.h"
#include "log/LogDocument.h"
#include "log/LogWriter.h"
#include "log/MessageRenderer.h"
#include "log/RunCutter.h"
#include "sim/BusScheduler.h"
#include "sim/VirtualDevices.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace lumo;

namespace {

// The extended types of the installation's own name table (data/Extended.txt).
base::NameTables installationTables()
{
    base::NameTables t;
    for (auto [type, d] : {std::pair<int, const char*>{0, "rezerva"},
                           {3, "Stav relé;Relé"},
                           {3, "Jas;Procenta"},
                           {0xB, "Teplota;°C"},
                           {0xB, "Vlhkost;%"},
                           {0xD, "Čítač impulzů;Impulzy"},
                           {0xD, "Doba provozu;Sekundy"},
                           {4, "Zápis parametru;Adr(2);Hodnota"},
                           {4, "Jméno zařízení;Jmeno[Text]"},
                           {4, "Pole hodnot;Pocet;Pole[4]"},
                           {4, "Sada výstupů;Kanal;Stav[]"}}) {
        t.extendedTypes.push_back(static_cast<std::uint8_t>(type));
        t.extendedDescriptions.push_back(d);
    }
    return t;
}

class CollectingSink final : public log::LogSink {
public:
    void writeLine(const log::CutLine& line) override { lines.push_back(line); }
    void clearLog() override { lines.clear(); }
    std::vector<log::CutLine> lines;
};

// Log lines of the simulated installation (the devices of lumo-sim, several hours of
// their traffic), as the window's log receives them; with "Časy" a time line goes before
// each message line.
const std::vector<log::CutLine>& installationLines(bool times)
{
    static std::vector<log::CutLine> pools[2];
    std::vector<log::CutLine>& pool = pools[times ? 1 : 0];
    if (!pool.empty())
        return pool;
    static const base::NameTables tables = installationTables();
    base::VirtualClock clock;
    log::LogWriter writer(clock, tables);
    writer.renderer().setShowTimes(times);
    CollectingSink sink;
    writer.setLogSink(&sink);
    sim::BusScheduler bus;
    constexpr std::uint8_t thermostat = 0x21, sensor = 0x23, relay = 0x30, dimmer = 0x35, panel = 0x40,
                           configurable = 0x42, controller = 0x60;
    bus.addDevice(std::make_unique<sim::ThermostatDevice>(thermostat, 2000, 0, relay));
    bus.addDevice(std::make_unique<sim::HumiditySensorDevice>(sensor));
    bus.addDevice(std::make_unique<sim::RelayDevice>(relay));
    bus.addDevice(std::make_unique<sim::DimmerDevice>(dimmer));
    bus.addDevice(std::make_unique<sim::ButtonPanelDevice>(panel, relay, dimmer, thermostat));
    bus.addDevice(std::make_unique<sim::ConfigDevice>(configurable));
    bus.addDevice(std::make_unique<sim::ControllerDevice>(controller, configurable, sensor, dimmer));
    for (std::int64_t ms = 0; sink.lines.size() < 8192; ms += 50) {
        clock.advanceUs(50'000);
        bus.run(ms, [&](const sim::Bytes& m, std::int64_t) { writer.LogBusMessage(m.data(), m.size(), 0); });
    }
    pool = std::move(sink.lines);
    return pool;
}

double averageBytes(const std::vector<log::CutLine>& lines)
{
    double sum = 0;
    for (const auto& l : lines)
        sum += static_cast<double>(l.text.size());
    return sum / static_cast<double>(lines.size());
}

constexpr std::size_t kAppendLines = 1'000'000;

// Appending to the log as receiving does; range(0): the ceiling (0: none, as before the
// ceiling existed), range(1): "Časy". Each iteration fills a fresh document with
// kAppendLines lines; a ceiling of a quarter of them drops a block every 15 625 lines,
// far more often than the default ceiling does.
void BM_Append(benchmark::State& state)
{
    const auto& lines = installationLines(state.range(1) != 0);
    std::size_t memory = 0;
    std::size_t held = 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<log::LogDocument>();
        doc->setMaxLines(static_cast<std::size_t>(state.range(0)));
        state.ResumeTiming();
        for (std::size_t i = 0; i < kAppendLines; ++i)
            doc->writeLine(lines[i % lines.size()]);
        state.PauseTiming();
        memory = doc->memoryUsage();
        held = doc->lineCount();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kAppendLines));
    state.counters["ns_per_line"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kAppendLines), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["lines_held"] = static_cast<double>(held);
    state.counters["doc_bytes_per_line"] = static_cast<double>(memory) / static_cast<double>(held);
    state.counters["text_bytes_per_line"] = averageBytes(lines);
}
BENCHMARK(BM_Append)
    ->Args({0, 0})
    ->Args({kAppendLines / 4, 0})
    ->Args({0, 1})
    ->Args({kAppendLines / 4, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

long peakResidentKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int session(std::size_t total)
{
    const long before = peakResidentKiB();
    const auto& lines = installationLines(false);
    log::LogDocument doc;
    doc.setMaxLines(log::LogDocument::kDefaultMaxLines);
    std::size_t peakDoc = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < total; ++i) {
        doc.writeLine(lines[i % lines.size()]);
        if ((i & 0xFFFF) == 0)
            peakDoc = std::max(peakDoc, doc.memoryUsage());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    peakDoc = std::max(peakDoc, doc.memoryUsage());
    std::printf("lines appended        %zu\n", total);
    std::printf("ceiling               %zu lines\n", doc.maxLines());
    std::printf("lines held            %zu (%llu dropped)\n", doc.lineCount(),
                static_cast<unsigned long long>(doc.droppedLines()));
    std::printf("document now          %.1f MB\n", static_cast<double>(doc.memoryUsage()) / 1e6);
    std::printf("document peak         %.1f MB\n", static_cast<double>(peakDoc) / 1e6);
    std::printf("process peak resident %.1f MB (%.1f MB before the log)\n", static_cast<double>(peakResidentKiB()) / 1e3,
                static_cast<double>(before) / 1e3);
    std::printf("append                %.1f ns per line\n", seconds * 1e9 / static_cast<double>(total));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--session") == 0)
        return session(argc >= 3 ? static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10)) : 50'000'000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
