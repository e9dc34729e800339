#pragma once
#include <QWidget>

#include <cstdint>
#include <memory>

class QCheckBox;
class QCustomPlot;
class QCPItemText;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;

namespace lumo::base {
class Prompter;
struct NameTables;
} // namespace lumo::base

namespace lumo::overview {

class SeriesPlotter;
class SeriesStore;
struct SeriesKey;

// "Graf hodnot": the value series of the traffic over time. The list on the left offers
// every series seen so far (tick to show); the plot zooms with the wheel (Ctrl: values),
// pans by dragging, shows the nearest value under the mouse, and follows the newest
// points while "Sledovat" is ticked. The plot can be saved as PNG, the shown series as
// CSV. It takes new points at most four times a second, and only while it is shown.
class ValuePlotWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 250;

    ValuePlotWindow(const SeriesStore& store, const base::NameTables& tables, base::Prompter& prompter,
                    QWidget* parent = nullptr);
    ~ValuePlotWindow() override;

    // New series into the list, new points into the shown graphs, then a redraw when
    // something changed (the timer does this while the window is shown).
    void refresh();
    // Ticks (or unticks) a series in the list; false when the store has no such series.
    bool showSeries(const SeriesKey& key, bool on = true);

    // "Uložit PNG", "Uložit CSV": ask for a file through the prompter; a file that
    // cannot be written is said in an error box.
    void savePngClick();
    void saveCsvClick();

    QCustomPlot* plot() const { return m_plot; }
    SeriesPlotter& plotter() { return *m_plotter; }
    QListWidget* seriesList() const { return m_list; }
    QLabel* hoverLabel() const { return m_hover; }
    QTimer* refreshTimer() const { return m_timer; }
    // Shows the value nearest to a point of the plot in the hover line (as the mouse does).
    void hoverAt(const QPoint& pixel);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void itemChanged(QListWidgetItem* item);

    const SeriesStore& m_store;
    const base::NameTables& m_tables;
    base::Prompter& m_prompter;
    QListWidget* m_list = nullptr;
    QCustomPlot* m_plot = nullptr;
    QCPItemText* m_emptyHint = nullptr; // shown while no series is ticked
    QLabel* m_hover = nullptr;
    QCheckBox* m_follow = nullptr;
    QPushButton* m_fit = nullptr;
    QPushButton* m_savePng = nullptr;
    QPushButton* m_saveCsv = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<SeriesPlotter> m_plotter;
    std::uint64_t m_seenRevision = ~std::uint64_t{0};
    bool m_fitPending = true; // the first shown series sets the ranges
};

} // namespace lumo::overview
