// Rendering received messages into log lines and cutting them into coloured runs.
// Target: rendering + cutting >= 500 000 messages/s on one core; an Extended message
// whose Extended.txt description is one 1 MB line of fields: <= 10 ms.
#include "base/Clock.h"
#include "base/HexText.h"
#include "base/NameTables.h"
#include "log/LogDocument.h"
#include "log/LogWriter.h"
#include "log/MessageRenderer.h"
#include "log/RunCutter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace lumo;

namespace {

// A mix of the traffic a busy bus carries.
std::vector<std::vector<std::uint8_t>> sampleMessages()
{
    const char* hex[] = {
        "01 FE 01 0B 00 03 10 00 01 7F 9E",          // Config WriteEE
        "07 01 FE 0E 00 04 10 00 04 01 02 03 04 5A", // ConfigAnswer Read EEPROM
        "03 FE 01 08 00 0B 41 5A",                   // Byte
        "0B FE 01 0B 00 01 00 00 AC 41 5A",          // Double
        "0D FE 01 0B 00 02 78 56 34 12 5A",          // Long
        "05 FE 01 08 00 0B 41 5A",                   // Question
        "06 FE 01 0A 00 04 02 0B 41 5A",             // Answer Array
        "0A FE 01 07 00 C8 5A",                      // Wait
        "0F FE 01 0F 00 04 00 05 12 34 41 42 00 07 5A", // Extended with a text field
        "0F FE 01 0C 00 03 00 78 56 34 12 5A",       // Extended Long
        "10 FE 01 0C 00 48 65 6C 6C 6F 21 5A",       // Text
        "04 FE 01 0B 00 04 01 02 03 04 5A",          // Array
    };
    std::vector<std::vector<std::uint8_t>> out;
    for (const char* h : hex)
        out.push_back(*base::parseHexBytes(h));
    return out;
}

base::NameTables sampleTables()
{
    base::NameTables t;
    const std::pair<std::uint8_t, const char*> ext[] = {
        {0, "rezerva"}, {3, "Stav relé;Relé"}, {11, "Teplota;°C"}, {13, "Čítač impulzů;Impulzy"},
        {4, "Zápis;Adr(2);Jmeno[Text];Pole[4]"},
    };
    for (const auto& [type, d] : ext) {
        t.extendedTypes.push_back(type);
        t.extendedDescriptions.push_back(d);
    }
    return t;
}

void BM_RenderAndCut(benchmark::State& state)
{
    const auto msgs = sampleMessages();
    const auto tables = sampleTables();
    log::RunCutter cutter;
    log::CutLine cut;
    std::string line;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& m = msgs[i++ % msgs.size()];
        line.clear();
        log::renderMessageLine(m.data(), m.size(), tables, line);
        cutter.cut(line, cut);
        benchmark::DoNotOptimize(cut.entries.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["msg/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderAndCut);

void BM_Render(benchmark::State& state)
{
    const auto msgs = sampleMessages();
    const auto tables = sampleTables();
    std::string line;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& m = msgs[i++ % msgs.size()];
        line.clear();
        log::renderMessageLine(m.data(), m.size(), tables, line);
        benchmark::DoNotOptimize(line.data());
    }
    state.counters["msg/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Render);

void BM_Cut(benchmark::State& state)
{
    const auto msgs = sampleMessages();
    const auto tables = sampleTables();
    std::vector<std::string> lines;
    for (const auto& m : msgs)
        lines.push_back(log::renderMessageLine(m.data(), m.size(), tables));
    log::RunCutter cutter;
    log::CutLine cut;
    std::size_t i = 0;
    for (auto _ : state) {
        cutter.cut(lines[i++ % lines.size()], cut);
        benchmark::DoNotOptimize(cut.entries.data());
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Cut);

// The whole road in the core: LogBusMessage through the writer into a log document.
void BM_LogBusMessageIntoDocument(benchmark::State& state)
{
    const auto msgs = sampleMessages();
    const auto tables = sampleTables();
    base::VirtualClock clock;
    log::LogWriter writer(clock, tables);
    log::LogDocument doc;
    writer.setLogSink(&doc);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& m = msgs[i++ % msgs.size()];
        writer.LogBusMessage(m.data(), m.size(), log::kNoHwDelta);
        if (doc.lineCount() > 2'000'000) {
            state.PauseTiming();
            doc.clearLog();
            state.ResumeTiming();
        }
    }
    state.counters["msg/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LogBusMessageIntoDocument);

// A hostile or broken Extended.txt: the description of value type 4 is a single line of
// about 1 MB, Name followed by single-byte fields (entry 1: entry 0 is never looked up).
// Argument: the line's size in bytes.
void BM_RenderExtendedWithHugeDescription(benchmark::State& state)
{
    base::NameTables tables;
    std::string description = "Velky";
    while (description.size() < static_cast<std::size_t>(state.range(0)))
        description += ";F";
    tables.extendedTypes = {0, 4};
    tables.extendedDescriptions = {"rezerva", std::move(description)};
    const auto message = *base::parseHexBytes("0F FE 01 0F 00 01 00 05 12 34 41 42 00 07 5A");
    std::string line;
    for (auto _ : state) {
        line.clear();
        log::renderMessageLine(message.data(), message.size(), tables, line);
        benchmark::DoNotOptimize(line.data());
    }
    state.counters["line_chars"] = static_cast<double>(line.size());
}
BENCHMARK(BM_RenderExtendedWithHugeDescription)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
