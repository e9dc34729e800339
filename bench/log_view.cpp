// The log view: appending lines, what a shown log costs in memory, the filter rebuild
// and repainting.
// Targets: appending <= 5 us per line amortised; a shown log view holding 10 000 lines
// <= 250 bytes per line all told (its first paint and its storage included), at
// 1 000 000 lines <= 140; filter rebuild of 1 000 000 lines <= 2 s; repainting a full
// screen <= 16 ms whatever the log's size.
#include "base/Clock.h"
#include "base/HexText.h"
#include "base/NameTables.h"
#include "log/LogWriter.h"
#include "log/MessageRenderer.h"
#include "log/gui/LogView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace lumo;

namespace {

constexpr std::size_t kLines = 1'000'000;

// Typical log lines as the renderer writes them (markers included), about 85 bytes
// on average, with a status and a time line among them.
const std::vector<std::string>& sampleLines()
{
    static const std::vector<std::string> lines = [] {
        const char* hex[] = {
            "01 FE 01 0B 00 03 10 00 01 7F 9E",
            "07 01 FE 0E 00 04 10 00 04 01 02 03 04 5A",
            "0B FE 01 0B 00 01 00 00 AC 41 5A",
            "0D FE 01 0B 00 02 78 56 34 12 5A",
            "06 FE 01 0A 00 04 02 0B 41 5A",
            "0F FE 01 0F 00 04 00 05 12 34 41 42 00 07 5A",
            "10 FE 01 0C 00 48 65 6C 6C 6F 21 5A",
            "01 FE 01 17 00 1A 00 10 00 00 0A 01 02 03 04 05 06 07 08 09 0A 5A",
            "07 01 FE 13 00 17 00 20 00 00 04 DE AD BE EF 5A",
        };
        base::NameTables t;
        for (auto [type, d] : {std::pair<int, const char*>{0, "rezerva"}, {4, "x"}, {4, "x"}, {4, "x"},
                               {4, "Zápis parametru;Adr(2);Jmeno[Text];Pole[4]"}}) {
            t.extendedTypes.push_back(static_cast<std::uint8_t>(type));
            t.extendedDescriptions.push_back(d);
        }
        std::vector<std::string> out;
        for (const char* h : hex) {
            const auto b = *base::parseHexBytes(h);
            out.push_back(log::renderMessageLine(b.data(), b.size(), t));
        }
        out.push_back("t=14.12. 9:05:03.042 SWDelta=250");
        out.push_back("Kolize: Místo=01 Komu=02 Pocatek=03 Konec=04 Zprac=05 Data=AABB");
        return out;
    }();
    return lines;
}

double averageLineBytes()
{
    double sum = 0;
    for (const auto& l : sampleLines())
        sum += static_cast<double>(l.size());
    return sum / static_cast<double>(sampleLines().size());
}

struct FilledView {
    base::VirtualClock clock;
    base::NameTables tables;
    log::LogWriter writer{clock, tables};
    log::LogView view;
    explicit FilledView(std::size_t lines)
    {
        writer.setLogSink(&view);
        const auto& sample = sampleLines();
        for (std::size_t i = 0; i < lines; ++i)
            writer.AppendLogLine(sample[i % sample.size()]);
        QCoreApplication::processEvents();
    }
};

void BM_AppendLogLineToView(benchmark::State& state)
{
    const auto& sample = sampleLines();
    for (auto _ : state) {
        state.PauseTiming();
        base::VirtualClock clock;
        base::NameTables tables;
        log::LogWriter writer(clock, tables);
        auto view = std::make_unique<log::LogView>();
        view->resize(1200, 800);
        writer.setLogSink(view.get());
        state.ResumeTiming();
        for (std::size_t i = 0; i < kLines; ++i)
            writer.AppendLogLine(sample[i % sample.size()]);
        view->moveCaretToEnd();
        QCoreApplication::processEvents();
        state.PauseTiming();
        state.counters["bytes_per_line"] = static_cast<double>(view->document().memoryUsage()) / kLines;
        state.counters["text_bytes_per_line"] = averageLineBytes();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["time_per_line"] =
        benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendLogLineToView)->Iterations(3)->Unit(benchmark::kMillisecond);

// Bytes the heap has handed out and not had back (small blocks and mapped ones).
std::size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// What a log view shown in a window costs in memory: the heap it takes from before it
// is made until it holds the lines and has painted them, per line. The window it sits
// in is shown and painted first (its backing store is the window's, whatever it
// shows). The argument is the number of lines.
void BM_ShownLogViewMemory(benchmark::State& state)
{
    const auto lines = static_cast<std::size_t>(state.range(0));
    const auto& sample = sampleLines();
    base::VirtualClock clock;
    base::NameTables tables;
    for (auto _ : state) {
        QWidget window;
        window.resize(1200, 800);
        window.show();
        QCoreApplication::processEvents();
        window.repaint();
        malloc_trim(0);
        const std::size_t before = heapInUse();
        {
            log::LogWriter writer(clock, tables);
            log::LogView view(&window);
            view.resize(1200, 800);
            view.show();
            writer.setLogSink(&view);
            for (std::size_t i = 0; i < lines; ++i) {
                writer.AppendLogLine(sample[i % sample.size()]);
                if (i % 512 == 0)
                    view.moveCaretToEnd();
            }
            view.moveCaretToEnd();
            QCoreApplication::processEvents();
            view.viewport()->repaint();
            const std::size_t after = heapInUse();
            state.counters["bytes_per_line"] = static_cast<double>(after - before) / static_cast<double>(lines);
            state.counters["store_bytes_per_line"] =
                static_cast<double>(view.document().memoryUsage()) / static_cast<double>(lines);
            state.counters["text_bytes_per_line"] = averageLineBytes();
            std::printf("shown log view of %zu lines: %.0f bytes per line all told (target <= %d), its store "
                        "%.0f, the text %.0f\n",
                        lines, static_cast<double>(after - before) / static_cast<double>(lines),
                        lines <= 10'000 ? 250 : 140,
                        static_cast<double>(view.document().memoryUsage()) / static_cast<double>(lines),
                        averageLineBytes());
        }
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ShownLogViewMemory)->Arg(10'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Rebuild of the filtered view from a log of 1 000 000 lines; the argument is the
// share of lines that match, in percent (100, about 50, 0).
void BM_FilterRebuild(benchmark::State& state)
{
    FilledView log(kLines);
    base::VirtualClock clock;
    base::NameTables tables;
    log::LogWriter writer(clock, tables);
    log::LogView filtered;
    writer.setFilteredSink(&filtered);
    // "=" is in every sample line, "Komu=FE" in about half of them.
    writer.setFilterText(state.range(0) == 100 ? "=" : state.range(0) == 0 ? "nowhere" : "Komu=FE");
    for (auto _ : state) {
        writer.rebuildFiltered(log.view.document());
        QCoreApplication::processEvents();
    }
    const std::size_t n = filtered.document().lineCount();
    state.counters["matching_lines"] = static_cast<double>(n > 0 ? n - 1 : 0);
}
BENCHMARK(BM_FilterRebuild)->Arg(100)->Arg(50)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

// One full repaint of a 1920 x 1080 view, scrolled into the middle of the log; the
// argument is the log's size in lines.
void BM_RepaintFullScreen(benchmark::State& state)
{
    FilledView log(static_cast<std::size_t>(state.range(0)));
    log.view.resize(1920, 1080);
    log.view.show();
    QCoreApplication::processEvents();
    log.view.setCaret({static_cast<std::size_t>(state.range(0)) / 2, 0});
    log.view.setSelection({static_cast<std::size_t>(state.range(0)) / 2, 3},
                          {static_cast<std::size_t>(state.range(0)) / 2 + 5, 10});
    QImage image(log.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        log.view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["visible_lines"] = log.view.viewport()->height() / log.view.lineHeight();
}
BENCHMARK(BM_RepaintFullScreen)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return runQtBenchmarks(argc, argv); }
