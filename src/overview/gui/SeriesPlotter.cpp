/*
 * Drives a QCustomPlot from a SeriesStore. show adds one graph per key and hide removes it. sync
 * copies into each graph only the points the store gained since the last call, comparing the
 * graph's takenAdded and takenDropped counters with the store's added and dropped counts. fitAll
 * and follow then set the axis ranges from the graph data, both through setValueRange for the
 * value margin. Two connections made in the constructor keep the time-label format in step with
 * the time axis span and re-wrap the legend before every replot. nearest maps a pixel back to the
 * closest drawn point.
 */
#include "overview/gui/SeriesPlotter.h"

#include "overview/SeriesStore.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumo::overview {

namespace {

// Below this many points a series also shows its samples as dots.
constexpr std::size_t kDotsBelow = 400;

} // namespace

SeriesPlotter::SeriesPlotter(QCustomPlot* plot, const SeriesStore& store, const base::NameTables& tables)
    : m_plot(plot), m_store(store), m_tables(tables)
{
    // keyOf turns milliseconds into seconds, the unit this date-time ticker reads as a time.
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    // Keys are already local time: shown as they are.
    ticker->setDateTimeSpec(Qt::UTC);
    ticker->setDateTimeFormat("HH:mm:ss");
    m_plot->xAxis->setTicker(ticker);
    m_plot->xAxis->setLabel("čas");
    m_plot->yAxis->setLabel("hodnota");
    m_plot->legend->setVisible(false); // shown with the first series
    // Below the axes, in a row of its own that takes only the height it needs: inside
    // them it would hide the curves under it.
    if (m_plot->axisRect()->insetLayout()->take(m_plot->legend)) {
        // Reached only by the first plotter on a plot, while the legend still sits in the inset
        // layout; a later plotter on the same plot finds it already moved and skips this block.
        m_plot->axisRect()->insetLayout()->simplify();
        // The legend becomes a new bottom row of the plot layout; the near-zero stretch factor on
        // that row keeps it at its minimum height and leaves the rest to the axis rect.
        m_plot->plotLayout()->addElement(m_plot->plotLayout()->rowCount(), 0, m_plot->legend);
        m_plot->plotLayout()->setRowStretchFactor(m_plot->plotLayout()->rowCount() - 1, 0.001);
        m_plot->legend->setMargins(QMargins(8, 2, 8, 6));
        m_plot->legend->setBorderPen(Qt::NoPen);
        m_plot->legend->setColumnSpacing(16);
    }
    // Many thousand points: plain lines draw fastest; antialiasing stays for the axes.
    m_plot->setNotAntialiasedElements(QCP::aePlottables);
    m_plot->setPlottingHint(QCP::phFastPolylines, true);
    // Both lambdas capture this while using m_plot as context, so they end with the plot but not
    // with the plotter; that is why the destructor disconnects them.
    m_rangeWatch = QObject::connect(m_plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), m_plot,
                                    [this](const QCPRange&) { updateTimeFormat(); });
    m_replotWatch = QObject::connect(m_plot, &QCustomPlot::beforeReplot, m_plot,
                                     [this] { arrangeLegend(m_plot->viewport().width()); });
}

// The plot may outlive the plotter (the window swaps plotters when it shows a capture).
SeriesPlotter::~SeriesPlotter()
{
    QObject::disconnect(m_rangeWatch);
    QObject::disconnect(m_replotWatch);
}

// Counts how many entries as wide as the widest one, each followed by the column spacing, fit the
// axis rect's inner width. For example, width 1200 and margins 60 and 20 give room 1120; widest
// 200 with spacing 16 gives (1120+16)/216 = 5 columns. widest starts at 1 so an empty legend never
// divides by zero, and at least one column is always kept.
void SeriesPlotter::arrangeLegend(int widthPx)
{
    QCPLegend* legend = m_plot->legend;
    int widest = 1;
    for (int i = 0; i < legend->itemCount(); ++i)
        if (const QCPLayoutElement* item = legend->item(i))
            widest = std::max(widest, item->minimumOuterSizeHint().width());
    const int room = widthPx - m_plot->axisRect()->margins().left() - m_plot->axisRect()->margins().right();
    const int columns = std::max(1, (room + legend->columnSpacing()) / (widest + legend->columnSpacing()));
    // Runs before every replot, so an unchanged layout is left alone.
    if (legend->wrap() == columns && legend->fillOrder() == QCPLayoutGrid::foColumnsFirst)
        return;
    legend->setWrap(columns);
    // The true argument rearranges the entries already in the grid to the new wrap.
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
}

// The index wraps modulo the eight colours, so series 8 gets the colour of series 0.
QColor SeriesPlotter::colourFor(std::size_t i)
{
    static const QColor palette[] = {
        QColor(0x00, 0x72, 0xBD), QColor(0xD9, 0x53, 0x19), QColor(0x2E, 0x9E, 0x2E), QColor(0xA2, 0x14, 0x2F),
        QColor(0x7E, 0x2F, 0x8E), QColor(0x12, 0xA5, 0xC8), QColor(0xC8, 0x96, 0x00), QColor(0x55, 0x55, 0x55),
    };
    return palette[i % std::size(palette)];
}

// A key already shown keeps its graph and colour. The graph's name is the legend text; the sync at
// the end fills the new graph at once with the store's current points.
void SeriesPlotter::show(const SeriesKey& key, const QColor& colour)
{
    if (isShown(key))
        return;
    Shown s;
    s.key = key;
    s.graph = m_plot->addGraph();
    s.graph->setName(QString::fromStdString(seriesTitle(key, m_tables)));
    QPen pen(colour);
    pen.setWidthF(1.5);
    s.graph->setPen(pen);
    s.graph->setAdaptiveSampling(true);
    m_shown.push_back(s);
    m_plot->legend->setVisible(true);
    sync();
}

// removeGraph deletes the graph, so its Shown entry must go too; the legend hides once nothing is
// shown.
void SeriesPlotter::hide(const SeriesKey& key)
{
    const auto it = std::find_if(m_shown.begin(), m_shown.end(), [&key](const Shown& s) { return s.key == key; });
    if (it == m_shown.end())
        return;
    m_plot->removeGraph(it->graph);
    m_shown.erase(it);
    m_plot->legend->setVisible(!m_shown.empty());
}

bool SeriesPlotter::isShown(const SeriesKey& key) const
{
    return std::any_of(m_shown.begin(), m_shown.end(), [&key](const Shown& s) { return s.key == key; });
}

std::vector<SeriesKey> SeriesPlotter::shownKeys() const
{
    std::vector<SeriesKey> keys;
    for (const Shown& s : m_shown)
        keys.push_back(s.key);
    return keys;
}

// For each shown series, compares the store's counters with what the graph has taken. A missing
// series empties the graph. added falling below takenAdded means a refilled store, so counting
// restarts from zero. Dropped store points are removed from the graph by time. Then only the last
// min(added − takenAdded, size) points are appended: size 1000, added 1250 and takenAdded 1200
// give 50 fresh points, from index 950.
bool SeriesPlotter::sync()
{
    bool changed = false;
    for (Shown& shown : m_shown) {
        const Series* series = m_store.find(shown.key);
        if (!series) {
            // The store was cleared.
            if (!shown.graph->data()->isEmpty()) {
                shown.graph->data()->clear();
                changed = true;
            }
            shown.takenAdded = shown.takenDropped = 0;
            continue;
        }
        // A state holds until its next sample; a measured value goes there on a slope.
        const auto style = holdsBetweenSamples(series->form) ? QCPGraph::lsStepLeft : QCPGraph::lsLine;
        if (shown.graph->lineStyle() != style) {
            shown.graph->setLineStyle(style);
            changed = true;
        }
        if (series->added < shown.takenAdded) { // cleared and refilled
            shown.graph->data()->clear();
            shown.takenAdded = shown.takenDropped = 0;
        }
        if (series->dropped > shown.takenDropped && !series->timesMs.empty()) {
            shown.graph->data()->removeBefore(keyOf(series->timesMs.front()));
            shown.takenDropped = series->dropped;
            changed = true;
        }
        // The min covers points added and dropped again between two syncs: 300 new but 200 held
        // takes the 200 held.
        const std::uint64_t fresh = std::min<std::uint64_t>(series->added - shown.takenAdded, series->size());
        if (fresh > 0) {
            const std::size_t from = series->size() - static_cast<std::size_t>(fresh);
            QVector<double> keys(static_cast<qsizetype>(fresh));
            QVector<double> values(static_cast<qsizetype>(fresh));
            for (std::size_t i = 0; i < fresh; ++i) {
                keys[static_cast<qsizetype>(i)] = keyOf(series->timesMs[from + i]);
                values[static_cast<qsizetype>(i)] = series->values[from + i];
            }
            // The sorted flag is passed only when the keys really are in order, so out-of-order
            // times still get sorted in.
            const bool sorted = std::is_sorted(keys.begin(), keys.end());
            shown.graph->addData(keys, values, sorted);
            shown.takenAdded = series->added;
            changed = true;
        }
        // Dots only for small series: 399 points get discs, 400 and more none; the style is reset
        // only when the wanted state differs from the current shape.
        const bool dots = series->size() < kDotsBelow;
        if (dots != (shown.graph->scatterStyle().shape() != QCPScatterStyle::ssNone)) {
            shown.graph->setScatterStyle(dots ? QCPScatterStyle(QCPScatterStyle::ssDisc, 4) : QCPScatterStyle());
            changed = true;
        }
    }
    return changed;
}

// Unites the key and value ranges of all shown graphs. A time span under one second, such as a
// single point, is widened to ten seconds around its centre so the axis never collapses.
void SeriesPlotter::fitAll()
{
    bool anyKey = false, anyValue = false;
    QCPRange keys, values;
    for (const Shown& s : m_shown) {
        bool found = false;
        const QCPRange k = s.graph->getKeyRange(found);
        if (found) {
            keys = anyKey ? QCPRange(std::min(keys.lower, k.lower), std::max(keys.upper, k.upper)) : k;
            anyKey = true;
        }
        const QCPRange v = s.graph->getValueRange(found);
        if (found) {
            values = anyValue ? QCPRange(std::min(values.lower, v.lower), std::max(values.upper, v.upper)) : v;
            anyValue = true;
        }
    }
    if (anyKey) {
        if (keys.size() < 1.0)
            keys = QCPRange(keys.center() - 5.0, keys.center() + 5.0);
        m_plot->xAxis->setRange(keys);
    }
    if (anyValue)
        setValueRange(values);
    updateTimeFormat();
}

// The graph data is sorted by key, so constEnd() − 1 is each graph's newest point. With no data,
// newest stays at minus infinity and nothing moves. The width is kept with 98% before the newest
// point and 2% after: width 100 s and newest 1000 give 902 to 1002.
void SeriesPlotter::follow()
{
    double newest = -std::numeric_limits<double>::infinity();
    for (const Shown& s : m_shown)
        if (!s.graph->data()->isEmpty())
            newest = std::max(newest, (s.graph->data()->constEnd() - 1)->key);
    if (!std::isfinite(newest))
        return;
    const double width = m_plot->xAxis->range().size();
    const QCPRange time(newest - width * 0.98, newest + width * 0.02);
    m_plot->xAxis->setRange(time);
    // The values axis takes in what is now in view.
    bool any = false;
    QCPRange values;
    for (const Shown& s : m_shown) {
        bool found = false;
        // Only points inside the new time window count for the values axis.
        const QCPRange v = s.graph->getValueRange(found, QCP::sdBoth, time);
        if (found) {
            values = any ? QCPRange(std::min(values.lower, v.lower), std::max(values.upper, v.upper)) : v;
            any = true;
        }
    }
    if (any)
        setValueRange(values);
}

void SeriesPlotter::setValueRange(const QCPRange& values)
{
    // Adds 5% of the span on each side. A flat range gets 5% of its value, at least 1: 200 to 200
    // becomes 190 to 210, and 0 to 0 becomes −1 to 1.
    const double margin = values.size() > 0 ? values.size() * 0.05 : std::max(1.0, std::abs(values.lower) * 0.05);
    m_plot->yAxis->setRange(values.lower - margin, values.upper + margin);
}

void SeriesPlotter::updateTimeFormat()
{
    auto ticker = qSharedPointerDynamicCast<QCPAxisTickerDateTime>(m_plot->xAxis->ticker());
    if (!ticker)
        return;
    const double span = m_plot->xAxis->range().size();
    // Over two days the labels show day, month and time; over two hours minutes; over 20 s
    // seconds; below that milliseconds.
    const char* format = span > 2 * 86400.0 ? "d.M.\nHH:mm" : span > 2 * 3600.0 ? "HH:mm" : span > 20.0 ? "HH:mm:ss" : "HH:mm:ss.zzz";
    if (ticker->dateTimeFormat() != QLatin1String(format))
        ticker->setDateTimeFormat(format);
}

// For each graph, converts the pixel's x to a key, then measures the pixel distance to the first
// point at or after it and to the one before it. Because of <=, a point exactly at maxDistancePx
// still counts and a later graph wins a tie. timeMs is the key turned back into rounded
// milliseconds.
std::optional<SeriesPlotter::Hit> SeriesPlotter::nearest(const QPoint& pixel, double maxDistancePx) const
{
    std::optional<Hit> best;
    double bestDistance = maxDistancePx;
    for (const Shown& s : m_shown) {
        const auto data = s.graph->data();
        if (data->isEmpty())
            continue;
        const double key = m_plot->xAxis->pixelToCoord(pixel.x());
        auto it = data->findBegin(key, false);
        // The point at or after the key and the one before it.
        for (auto candidate : {it, it == data->constBegin() ? it : it - 1}) {
            if (candidate == data->constEnd())
                continue;
            const double dx = m_plot->xAxis->coordToPixel(candidate->key) - pixel.x();
            const double dy = m_plot->yAxis->coordToPixel(candidate->value) - pixel.y();
            const double d = std::hypot(dx, dy);
            if (d <= bestDistance) {
                bestDistance = d;
                best = Hit{s.key, static_cast<std::int64_t>(std::llround(candidate->key * 1000.0)), candidate->value};
            }
        }
    }
    return best;
}

} // namespace lumo::overview
