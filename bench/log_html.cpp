// HTML export of the log (clipboard and "Uložit"). Target: 1 000 000 lines <= 2 s.
#include "base/Clock.h"
#include "base/HexText.h"
#include "base/NameTables.h"
#include "log/HtmlExporter.h"
#include "log/LogDocument.h"
#include "log/LogWriter.h"
#include "log/MessageRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace lumo;

namespace {

// One million lines, matching the 2 s export target.
constexpr std::size_t kLines = 1'000'000;

// writer is declared after clock and tables, so member initialization gives it fully built
// references.
struct Log {
    base::VirtualClock clock;
    base::NameTables tables;
    log::LogWriter writer{clock, tables};
    log::LogDocument doc;
    Log()
    {
        // The sink is attached before any line is written, so all kLines reach doc.
        writer.setLogSink(&doc);
        const char* hex[] = {
            "01 FE 01 0B 00 03 10 00 01 7F 9E",        "07 01 FE 0E 00 04 10 00 04 01 02 03 04 5A",
            "0B FE 01 0B 00 01 00 00 AC 41 5A",        "0D FE 01 0B 00 02 78 56 34 12 5A",
            "06 FE 01 0A 00 04 02 0B 41 5A",           "10 FE 01 0C 00 3C 48 65 6C 6C 6F 3E 5A",
        };
        std::vector<std::vector<std::uint8_t>> msgs;
        for (const char* h : hex)
            msgs.push_back(*base::parseHexBytes(h));
        for (std::size_t i = 0; i < kLines; ++i) {
            // Every tenth line (i = 9, 19, …) is a text line: 100 000 collision lines and 900 000
            // bus-message lines, cycling through the six messages.
            if (i % 10 == 9)
                writer.AppendLogLine("Kolize: Místo=01 Komu=02 Pocatek=03 Konec=04 Zprac=05 Data=AABB");
            else
                writer.LogBusMessage(msgs[i % msgs.size()].data(), msgs[i % msgs.size()].size(), log::kNoHwDelta);
        }
    }
};

Log& sharedLog()
{
    // Built once on first call, outside the timed loops, and shared by all three benchmarks.
    static Log log;
    return log;
}

void BM_ExportToString(benchmark::State& state)
{
    const auto& doc = sharedLog().doc;
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string html = log::HtmlExporter::exportDocument(doc);
        size = html.size();
        benchmark::DoNotOptimize(html.data());
    }
    // size holds the last iteration's output, reported in decimal megabytes.
    state.counters["MB"] = static_cast<double>(size) / 1e6;
    state.counters["lines"] = static_cast<double>(doc.lineCount());
}
// A fixed three iterations keeps the run short with a million-line document.
BENCHMARK(BM_ExportToString)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ClipboardFragmentAndText(benchmark::State& state)
{
    const auto& doc = sharedLog().doc;
    for (auto _ : state) {
        const std::string html = log::HtmlExporter::exportFragment(doc);
        const std::string text = log::HtmlExporter::plainText(doc);
        benchmark::DoNotOptimize(html.data());
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ClipboardFragmentAndText)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SaveToFile(benchmark::State& state)
{
    const auto& doc = sharedLog().doc;
    const auto path = (std::filesystem::temp_directory_path() / "lumo_bench_log.html").string();
    for (auto _ : state)
        log::HtmlExporter::saveToFile(doc, path);
    // The file size is read after the last save, then the temporary file is removed.
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveToFile)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
