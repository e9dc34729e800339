// The log view: appending lines, what a shown log costs in memory, the filter rebuild,
// repainting, and the view side by side with a QPlainTextEdit.
// Targets: appending <= 5 us per line amortised; a shown log view holding 10 000 lines
// <= 250 bytes per line all told (its first paint and its storage included), at
// 1 000 000 lines <= 140; filter rebuild of 1 000 000 lines <= 2 s; repainting a full
// screen <= 16 ms whatever the log's size; receiving 100 000 coloured lines into a shown
// view >= 100 x faster than into a shown QPlainTextEdit.
//
// Every view here is shown in a window and paints (the offscreen platform paints into
// its backing store as a display's does; QT_QPA_PLATFORM=xcb under Xvfb works too). The
// memory figures come from a fresh process each: the benchmark runs itself again for
// them, so that nothing measured before has filled the font and glyph caches.
#include "base/Clock.h"
#include "base/HexText.h"
#include "base/NameTables.h"
#include "log/LogWriter.h"
#include "log/MessageRenderer.h"
#include "log/gui/LogView.h"

#include "log/LogAttributes.h"
#include "log/RunCutter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
        view->show();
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
    if (!std::getenv("LUMO_FRESH_PROCESS")) {
        // This process has painted and shaped text already: the figure comes from a new one.
        const std::string command = "LUMO_FRESH_PROCESS=1 '" + std::filesystem::canonical("/proc/self/exe").string() +
                                    "' --benchmark_filter='^BM_ShownLogViewMemory/" + std::to_string(lines) +
                                    "/' 2>&1";
        for (auto _ : state) {
            FILE* child = ::popen(command.c_str(), "r");
            char text[512];
            double all = -1, store = -1, textBytes = -1;
            while (child && std::fgets(text, sizeof text, child)) {
                std::size_t n = 0;
                if (std::sscanf(text, "shown log view of %zu lines: %lf bytes per line all told", &n, &all) == 2) {
                    const char* s = std::strstr(text, "its store ");
                    const char* t = std::strstr(text, "the text ");
                    store = s ? std::atof(s + 10) : -1;
                    textBytes = t ? std::atof(t + 9) : -1;
                    std::printf("%s", text);
                }
            }
            if (child)
                ::pclose(child);
            state.counters["bytes_per_line"] = all;
            state.counters["store_bytes_per_line"] = store;
            state.counters["text_bytes_per_line"] = textBytes;
        }
        return;
    }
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
            std::printf("shown log view of %zu lines: %.0f bytes per line all told (target <= %d, a fresh "
                        "process), its store %.0f, the text %.0f\n",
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

// Receiving into a shown view, side by side: the same 100 000 coloured lines go into a
// shown LogView (argument 0) and a shown QPlainTextEdit (argument 1) in the same window
// size, 50 lines at a time as a receive pass delivers them, each batch followed by the
// move to the end and a turn of the event loop, which paints what is shown (the
// LogView refreshing at every turn, not once a frame as in the program). The plain text
// view gets each run in its colour and weight through a QTextCharFormat, as a coloured
// log needs. The time is everything: appending, laying out, scrolling and painting.
constexpr std::size_t kSideBySideLines = 100'000;
constexpr std::size_t kBatch = 50;
std::array<double, 2> g_sideBySideMs{}, g_sideBySideCpuMs{};

// CPU time of this process (every thread), in ms: on a loaded machine the wall time says
// more about the others.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_ReceiveIntoShownView(benchmark::State& state)
{
    const bool plain = state.range(0) == 1;
    log::RunCutter cutter;
    std::vector<log::CutLine> lines;
    for (const auto& l : sampleLines())
        lines.push_back(cutter.cut(l));
    std::array<QTextCharFormat, log::kAttrCount> formats;
    for (std::size_t a = 0; a < log::kAttrCount; ++a) {
        const log::AttrStyle& s = log::styleOf(static_cast<log::Attr>(a));
        formats[a].setForeground(QColor::fromRgb(0xFF000000u | s.rgb));
        formats[a].setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        formats[a].setFontItalic(s.italic);
    }
    for (auto _ : state) {
        QWidget window;
        window.resize(1200, 800);
        log::LogView view(&window);
        QPlainTextEdit edit(&window);
        view.setFrameInterval(0);
        view.setGeometry(window.rect());
        edit.setGeometry(window.rect());
        edit.setFont(view.font());
        edit.setReadOnly(true);
        (plain ? static_cast<QWidget&>(view) : static_cast<QWidget&>(edit)).hide();
        window.show();
        QCoreApplication::processEvents();
        QTextCursor cursor(edit.document());
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuMs();
        for (std::size_t i = 0; i < kSideBySideLines; ++i) {
            const log::CutLine& line = lines[i % lines.size()];
            if (plain) {
                if (i > 0)
                    cursor.insertBlock();
                std::uint32_t from = 0;
                for (const log::RunEntry& e : line.entries) {
                    const std::uint32_t end = std::min<std::uint32_t>(e.end, static_cast<std::uint32_t>(line.text.size()));
                    if (end > from)
                        cursor.insertText(QString::fromUtf8(line.text.data() + from, end - from),
                                          formats[static_cast<std::size_t>(e.attr)]);
                    from = std::max(from, end);
                }
                if (from < line.text.size())
                    cursor.insertText(QString::fromUtf8(line.text.data() + from,
                                                        static_cast<qsizetype>(line.text.size() - from)),
                                      formats[0]);
            } else {
                view.writeLine(line);
            }
            if ((i + 1) % kBatch == 0) {
                if (plain)
                    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
                else
                    view.followEnd();
                QCoreApplication::processEvents();
            }
        }
        QCoreApplication::processEvents();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        g_sideBySideMs[plain ? 1 : 0] = ms;
        g_sideBySideCpuMs[plain ? 1 : 0] = processCpuMs() - cpuStart;
        std::printf("%s: %.0f ms, CPU %.0f ms\n", plain ? "QPlainTextEdit" : "LogView", ms,
                    g_sideBySideCpuMs[plain ? 1 : 0]);
        state.counters["us_per_line"] = ms * 1000 / static_cast<double>(kSideBySideLines);
        state.counters["lines_shown"] =
            plain ? edit.document()->blockCount() : static_cast<double>(view.document().lineCount() - 1);
        if (!plain) // paints of a line shaped as text; the others were drawn from the glyph tables
            state.counters["line_paints_shaped"] = static_cast<double>(view.shapedLinePaints());
    }
}
BENCHMARK(BM_ReceiveIntoShownView)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_sideBySideMs[0] > 0 && g_sideBySideMs[1] > 0)
        std::printf("receiving %zu coloured lines into a shown view: LogView %.0f ms (CPU %.0f), QPlainTextEdit "
                    "%.0f ms (CPU %.0f): %.0f x in CPU time (target >= 100 x)\n",
                    kSideBySideLines, g_sideBySideMs[0], g_sideBySideCpuMs[0], g_sideBySideMs[1],
                    g_sideBySideCpuMs[1], g_sideBySideCpuMs[1] / g_sideBySideCpuMs[0]);
    return 0;
}
