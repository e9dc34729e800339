// Searching the log (Ctrl+F): every match in a log of 1 000 000 lines, with and without
// letter case, for a rare and a common text; keeping the matches of a growing log up to
// date; and what the window does on a key typed into the find bar (search, select the
// first match, repaint with the matches highlighted).
// Target: a search of 1 000 000 lines well under a second (<= 250 ms); one new line
// under 10 us.
#include "base/Clock.h"
#include "base/HexText.h"
#include "base/NameTables.h"
#include "log/LogSearch.h"
#include "log/LogWriter.h"
#include "log/MessageRenderer.h"
#include "log/gui/LogView.h"

#include <QApplication>

#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace lumo;

namespace {

constexpr std::size_t kLines = 1'000'000;

// Log lines as the renderer writes them, with a time line and a collision among them.
std::vector<std::string> sampleLines()
{
    const char* hex[] = {
        "01 FE 01 0B 00 03 10 00 01 7F 9E",
        "07 01 FE 0E 00 04 10 00 04 01 02 03 04 5A",
        "0B FE 21 0B 00 01 00 00 AC 41 5A",
        "0D 30 21 0B 00 02 78 56 34 12 5A",
        "06 FE 01 0A 00 04 02 0B 41 5A",
        "10 FE 40 0C 00 48 65 6C 6C 6F 21 5A",
    };
    base::NameTables tables;
    std::vector<std::string> out;
    for (const char* h : hex) {
        const auto b = *base::parseHexBytes(h);
        out.push_back(log::renderMessageLine(b.data(), b.size(), tables));
    }
    out.push_back("t=14.12. 9:05:03.042 SWDelta=250");
    out.push_back("Kolize: Místo=21 Komu=02 Pocatek=03 Konec=04 Zprac=05 Data=AABB");
    return out;
}

// A log of kLines lines as the view holds it.
struct FilledLog {
    base::VirtualClock clock;
    base::NameTables tables;
    log::LogWriter writer{clock, tables};
    log::LogView view;
    FilledLog()
    {
        writer.setLogSink(&view);
        const auto sample = sampleLines();
        for (std::size_t i = 0; i < kLines; ++i)
            writer.AppendLogLine(sample[i % sample.size()]);
        QCoreApplication::processEvents();
    }
};

// Made once and never destroyed: its view must not outlive the application object.
FilledLog& filledLog()
{
    static FilledLog* log = new FilledLog;
    return *log;
}

// Arguments: letter case counts (1) or not (0); the text is rare (0: "Místo=21", one line
// in eight) or common (1: "Komu=", in most lines).
void BM_SearchMillionLines(benchmark::State& state)
{
    const log::LogDocument& doc = filledLog().view.document();
    const bool matchCase = state.range(0) != 0;
    const char* text = state.range(1) == 0 ? "místo=21" : "komu=";
    const std::string pattern = matchCase ? std::string(state.range(1) == 0 ? "Místo=21" : "Komu=") : text;
    log::LogSearch search;
    for (auto _ : state) {
        search.setPattern(pattern, matchCase);
        search.update(doc);
        benchmark::DoNotOptimize(search.count());
    }
    state.counters["matches"] = static_cast<double>(search.count());
}
BENCHMARK(BM_SearchMillionLines)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"case", "common"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One line added to a searched log of kLines lines, then the matches brought up to date.
void BM_SearchGrowingLog(benchmark::State& state)
{
    base::VirtualClock clock;
    base::NameTables tables;
    log::LogWriter writer(clock, tables);
    log::LogDocument doc;
    writer.setLogSink(&doc);
    const auto sample = sampleLines();
    for (std::size_t i = 0; i < kLines; ++i)
        writer.AppendLogLine(sample[i % sample.size()]);
    log::LogSearch search;
    search.setPattern("komu=fe", false);
    search.update(doc);
    std::size_t i = 0;
    for (auto _ : state) {
        writer.AppendLogLine(sample[i++ % sample.size()]);
        search.update(doc);
    }
    state.counters["matches"] = static_cast<double>(search.count());
}
BENCHMARK(BM_SearchGrowingLog)->Unit(benchmark::kMicrosecond);

// A key typed into the find bar with 1 000 000 lines in the log: the view searches,
// selects the first match and repaints with the matches highlighted.
void BM_FindInView(benchmark::State& state)
{
    log::LogView& view = filledLog().view;
    view.resize(1200, 800);
    const char* patterns[] = {"Místo=2", "Místo=21"};
    std::size_t i = 0;
    for (auto _ : state) {
        view.setSearchPattern(patterns[i++ % 2], false);
        view.findNext(true, true);
        view.viewport()->repaint();
    }
    view.setSearchPattern({}, false);
}
BENCHMARK(BM_FindInView)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char** argv) { return runQtBenchmarks(argc, argv); }
