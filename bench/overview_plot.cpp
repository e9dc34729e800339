// The value plot: redrawing a million points.
// Target: a redraw of 1 000 000 points takes <= 50 ms.
#include "base/NameTables.h"
#include "bus/BusMessage.h"
#include "overview/SeriesStore.h"
#include "overview/gui/SeriesPlotter.h"

#include <qcustomplot.h>

#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace lumo;

namespace {

constexpr std::int64_t kT0 = 1'700'000'000'000;

// n Double values of one sender, ten a second: a slow wave with noise.
void fill(overview::SeriesStore& store, std::uint8_t id, std::size_t n)
{
    std::vector<std::uint8_t> m{bus::kindDouble, 0xFE, 0x21, 11, 0, id, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        const float v = 21.0f + 2.0f * std::sin(static_cast<float>(i) * 0.001f) +
                        0.3f * std::sin(static_cast<float>(i) * 1.7f + static_cast<float>(id));
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int b = 0; b < 4; ++b)
            m[6 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(bits >> (8 * b));
        m[10] = bus::MessageCheckSum(m.data(), 10);
        store.add(m.data(), m.size(), kT0 + static_cast<std::int64_t>(i) * 100);
    }
}

struct Plot {
    base::NameTables tables;
    overview::SeriesStore store{tables};
    QCustomPlot plot;
    std::unique_ptr<overview::SeriesPlotter> plotter;

    Plot(std::size_t seriesCount, std::size_t pointsEach)
    {
        for (std::size_t s = 0; s < seriesCount; ++s)
            fill(store, static_cast<std::uint8_t>(s + 1), pointsEach);
        plot.resize(1100, 560);
        plot.show();
        plotter = std::make_unique<overview::SeriesPlotter>(&plot, store, tables);
        for (std::size_t s = 0; s < seriesCount; ++s)
            plotter->show(store.series()[s].key, overview::SeriesPlotter::colourFor(s));
        plotter->fitAll();
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
    // The points the plot's graphs hold, counted in them.
    double pointsHeld()
    {
        std::size_t n = 0;
        for (int g = 0; g < plot.graphCount(); ++g)
            n += static_cast<std::size_t>(plot.graph(g)->data()->size());
        return static_cast<double>(n);
    }
    // Of those, the points inside the x axis's range.
    double pointsInView()
    {
        std::size_t n = 0;
        const QCPRange range = plot.xAxis->range();
        for (int g = 0; g < plot.graphCount(); ++g) {
            const auto data = plot.graph(g)->data();
            n += static_cast<std::size_t>(data->findEnd(range.upper, false) - data->findBegin(range.lower, false));
        }
        return static_cast<double>(n);
    }
};

// All points in view, one series or four.
void BM_ReplotWholeRange(benchmark::State& state)
{
    const auto series = static_cast<std::size_t>(state.range(0));
    Plot p(series, 1'000'000 / series);
    for (auto _ : state)
        p.plot.replot(QCustomPlot::rpImmediateRefresh);
    state.counters["points"] = p.pointsHeld();
    state.counters["points_in_view"] = p.pointsInView();
}
BENCHMARK(BM_ReplotWholeRange)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Zoomed in on a tenth of the data, as when looking at a detail.
void BM_ReplotZoomedIn(benchmark::State& state)
{
    Plot p(1, 1'000'000);
    const QCPRange all = p.plot.xAxis->range();
    p.plot.xAxis->setRange(all.lower + all.size() * 0.45, all.lower + all.size() * 0.55);
    for (auto _ : state)
        p.plot.replot(QCustomPlot::rpImmediateRefresh);
    state.counters["points"] = p.pointsHeld();
    state.counters["points_in_view"] = p.pointsInView();
}
BENCHMARK(BM_ReplotZoomedIn)->Unit(benchmark::kMillisecond);

// Taking 1 000 000 points into a graph (opening the plot on a long capture).
void BM_TakeAMillionPoints(benchmark::State& state)
{
    base::NameTables tables;
    overview::SeriesStore store(tables);
    fill(store, 1, 1'000'000);
    double taken = 0;
    for (auto _ : state) {
        QCustomPlot plot;
        overview::SeriesPlotter plotter(&plot, store, tables);
        plotter.show(store.series()[0].key, Qt::blue);
        taken = static_cast<double>(plot.graph(0)->data()->size());
        benchmark::DoNotOptimize(taken);
    }
    state.counters["points"] = taken;
}
BENCHMARK(BM_TakeAMillionPoints)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return runQtBenchmarks(argc, argv); }
