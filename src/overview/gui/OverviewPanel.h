#pragma once
#include "overview/BusStatistics.h"
#include "overview/SeriesStore.h"
#include "overview/TrafficRecorder.h"

#include <QObject>

#include <cstdint>

class QAction;
class QWidget;

namespace lumo::base {
class Clock;
class Prompter;
struct NameTables;
} // namespace lumo::base
namespace lumo::log {
class LogPanel;
} // namespace lumo::log

namespace lumo::overview {

class BusOverviewWindow;
class ValuePlotWindow;

// The main window's controls the overview works with; owned by the main window.
struct OverviewWidgets {
    QAction* prehledAction = nullptr;   // "Nástroje" > "Přehled sběrnice"
    QAction* grafAction = nullptr;      // "Nástroje" > "Graf hodnot"
    QWidget* owner = nullptr;           // parent of the two windows
};

// The bus overview and the value plots in the main window. Sits in the receive stream
// beside the traffic log: receiveLog() passes everything on to the log it is given and
// counts and records it. The windows are made on first use; while they are closed the
// stream costs one count and, for a value message, one stored point.
class OverviewPanel : public QObject {
    Q_OBJECT
public:
    // logPanel: the log whose filter a chosen sender sets. trafficLog: where the stream
    // goes before the overview counts it (the log, or what stands in front of it).
    OverviewPanel(const OverviewWidgets& widgets, base::Clock& clock, const base::NameTables& tables,
                  base::Prompter& prompter, log::LogPanel& logPanel, link::ReceiveLog& trafficLog,
                  QObject* parent = nullptr);
    ~OverviewPanel() override;

    // What the receive loop writes to: the traffic log first, then the overview.
    link::ReceiveLog& receiveLog() { return m_fanOut; }

    // "Přehled sběrnice", "Graf hodnot": shows the window (made on first use).
    void PrehledClick();
    void GrafClick();
    // A double-click on an overview row: the log's filter shows what that address sends.
    void filterLogBySender(std::uint8_t address);

    BusStatistics& statistics() { return m_statistics; }
    // The series, with every message read so far in them.
    SeriesStore& series()
    {
        m_recorder.settle();
        return m_series;
    }
    BusOverviewWindow* overviewWindow() const { return m_overviewWindow; }
    ValuePlotWindow* plotWindow() const { return m_plotWindow; }

private:
    OverviewWidgets m_w;
    log::LogPanel& m_logPanel;
    base::Clock& m_clock;
    const base::NameTables& m_tables;
    base::Prompter& m_prompter;
    BusStatistics m_statistics;
    SeriesStore m_series;
    TrafficRecorder m_recorder;
    ReceiveFanOut m_fanOut;
    BusOverviewWindow* m_overviewWindow = nullptr;
    ValuePlotWindow* m_plotWindow = nullptr;
};

} // namespace lumo::overview
