#pragma once
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QCustomPlot;
class QCPItemText;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTimer;

namespace lumo::base {
class Clock;
class Prompter;
struct NameTables;
} // namespace lumo::base

namespace lumo::overview {

class SeriesPlotter;
class SeriesStore;
struct SeriesKey;

// "Graf hodnot": the value series of the traffic over time, live or from a capture
// ("Otevřít záznam…"; "Živě" goes back). The list on the left offers every series seen
// so far (tick to show); the plot zooms with the wheel (Ctrl: values), pans by dragging,
// shows the nearest value under the mouse, and follows the newest points while
// "Sledovat" is ticked. The plot can be saved as PNG, the shown series as CSV. It takes
// new points at most four times a second, and only while it is shown.
class ValuePlotWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 250;

    // store: the live series; clock: the time zone a capture's times are shown in.
    ValuePlotWindow(const SeriesStore& store, const base::NameTables& tables, base::Prompter& prompter,
                    base::Clock& clock, QWidget* parent = nullptr);
    ~ValuePlotWindow() override;

    // New series into the list, new points into the shown graphs, then a redraw when
    // something changed (the timer does this while the window is shown).
    void refresh();
    // Called first by every refresh: brings the store up to date (the live recorder's
    // settle).
    void setBeforeRefresh(std::function<void()> beforeRefresh) { m_beforeRefresh = std::move(beforeRefresh); }
    // Ticks (or unticks) a series in the list; false when the store has no such series.
    bool showSeries(const SeriesKey& key, bool on = true);

    // "Uložit PNG", "Uložit CSV": ask for a file through the prompter; a file that
    // cannot be written is said in an error box.
    void savePngClick();
    void saveCsvClick();
    // "Otevřít záznam…": the series of a capture chosen in the open dialog, in place of
    // the live ones; problems of the file are said in a box. "Živě": the live ones again.
    void openCaptureClick();
    void liveClick();
    // Shows the series of a capture file; false (and a box) when it cannot be read.
    bool openCapture(const std::string& path);
    bool showsCapture() const { return m_source != &m_live; }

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
    // Widens the list so that the longest series' name shows whole.
    void fitListWidth();
    void setSource(const SeriesStore* store);

    const SeriesStore& m_live;
    const SeriesStore* m_source;           // m_live or the capture's
    std::unique_ptr<SeriesStore> m_capture; // the opened capture's series
    const base::NameTables& m_tables;
    base::Prompter& m_prompter;
    base::Clock& m_clock;
    QListWidget* m_list = nullptr;
    QCustomPlot* m_plot = nullptr;
    QCPItemText* m_emptyHint = nullptr; // shown while no series is ticked
    QLabel* m_hover = nullptr;
    QCheckBox* m_follow = nullptr;
    QSplitter* m_splitter = nullptr;
    QPushButton* m_fit = nullptr;
    QPushButton* m_savePng = nullptr;
    QPushButton* m_saveCsv = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_liveButton = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<SeriesPlotter> m_plotter;
    std::function<void()> m_beforeRefresh;
    std::uint64_t m_seenRevision = ~std::uint64_t{0};
    bool m_fitPending = true; // the first shown series sets the ranges
};

} // namespace lumo::overview
