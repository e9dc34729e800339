#pragma once
#include "overview/SeriesKey.h"

#include <QColor>
#include <QMetaObject>
#include <QPoint>

#include <cstdint>
#include <optional>
#include <vector>

class QCustomPlot;
class QCPGraph;
class QCPRange;

namespace lumo::base {
struct NameTables;
} // namespace lumo::base

namespace lumo::overview {

class SeriesStore;

// Draws value series of a store into a QCustomPlot: one graph per shown series (steps
// where the value holds between samples, see holdsBetweenSamples), the time axis in
// wall-clock time (keys are local seconds, see base::splitLocalMs), a legend with the
// series' titles below the axes, where it covers no curve. New points are appended as
// the store grows; what the store dropped is dropped from the graphs too. Used by the
// plot window and by the command-line export, so both draw alike.
class SeriesPlotter {
public:
    SeriesPlotter(QCustomPlot* plot, const SeriesStore& store, const base::NameTables& tables);
    ~SeriesPlotter();
    SeriesPlotter(const SeriesPlotter&) = delete;
    SeriesPlotter& operator=(const SeriesPlotter&) = delete;

    // The colour of the i-th series of a palette that stays apart on white.
    static QColor colourFor(std::size_t i);

    // Shows a series in a colour (again: changes nothing), or hides it.
    void show(const SeriesKey& key, const QColor& colour);
    void hide(const SeriesKey& key);
    bool isShown(const SeriesKey& key) const;
    std::vector<SeriesKey> shownKeys() const;

    // Takes the store's new points into the graphs; true when any graph changed.
    bool sync();
    // Both axes to the whole data of the shown series (with a margin on the values).
    void fitAll();
    // Moves the time axis, keeping its width, so that its right edge is the newest point;
    // the values axis takes in the points then in view.
    void follow();

    // Lays the legend's entries out side by side, as many in a row as fit a plot of
    // this width (done before every replot for the plot's own width; a picture of
    // another size asks for its own first).
    void arrangeLegend(int widthPx);

    // The shown point nearest to a pixel of the plot, within maxDistancePx.
    struct Hit {
        SeriesKey key;
        std::int64_t timeMs = 0;
        double value = 0;
    };
    std::optional<Hit> nearest(const QPoint& pixel, double maxDistancePx) const;

    // Wall-clock ms to a key of the time axis and back.
    static double keyOf(std::int64_t localMs) { return static_cast<double>(localMs) / 1000.0; }

private:
    struct Shown {
        SeriesKey key;
        QCPGraph* graph = nullptr;
        std::uint64_t takenAdded = 0;   // store points taken so far
        std::uint64_t takenDropped = 0; // store points known to be dropped
    };
    void updateTimeFormat();
    // The values axis to a range, with a margin.
    void setValueRange(const QCPRange& values);

    QCustomPlot* m_plot;
    const SeriesStore& m_store;
    const base::NameTables& m_tables;
    std::vector<Shown> m_shown;
    QMetaObject::Connection m_rangeWatch; // the time format follows the time axis
    QMetaObject::Connection m_replotWatch; // the legend follows the plot's width
};

} // namespace lumo::overview
