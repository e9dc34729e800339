/*
 * Owns the statistics, series and recorder that the receive stream reaches through the fan-out. It
 * makes each window on its first click, as a child of the owner widget. Both windows then read the
 * panel's objects: the plot window settles the recorder before each refresh, and a double-click in
 * the overview sets the log's filter.
 */
#include "overview/gui/OverviewPanel.h"

#include "log/gui/LogPanel.h"
#include "overview/StatsReport.h"
#include "overview/gui/BusOverviewWindow.h"
#include "overview/gui/ValuePlotWindow.h"

#include <QAction>

namespace lumo::overview {

// m_recorder takes the addresses of m_statistics and m_series, and m_fanOut takes that of
// m_recorder, so each is declared after what it uses. The traffic log comes first in the fan-out.
OverviewPanel::OverviewPanel(const OverviewWidgets& widgets, base::Clock& clock, const base::NameTables& tables,
                             base::Prompter& prompter, log::LogPanel& logPanel, link::ReceiveLog& trafficLog,
                             QObject* parent)
    : QObject(parent), m_w(widgets), m_logPanel(logPanel), m_clock(clock), m_tables(tables), m_prompter(prompter),
      m_series(tables), m_recorder(clock, &m_statistics, &m_series), m_fanOut{&trafficLog, &m_recorder}
{
    if (m_w.prehledAction)
        connect(m_w.prehledAction, &QAction::triggered, this, [this] { PrehledClick(); });
    if (m_w.grafAction)
        connect(m_w.grafAction, &QAction::triggered, this, [this] { GrafClick(); });
}

// The windows read the panel's statistics and series: they go first.
OverviewPanel::~OverviewPanel()
{
    delete m_overviewWindow;
    delete m_plotWindow;
}

void OverviewPanel::PrehledClick()
{
    if (!m_overviewWindow) {
        m_overviewWindow = new BusOverviewWindow(m_statistics, m_clock, m_tables, m_w.owner);
        m_overviewWindow->setOnAddressActivated([this](std::uint8_t a) { filterLogBySender(a); });
    }
    m_overviewWindow->show();
    m_overviewWindow->raise();
    m_overviewWindow->activateWindow();
}

void OverviewPanel::GrafClick()
{
    if (!m_plotWindow) {
        m_plotWindow = new ValuePlotWindow(m_series, m_tables, m_prompter, m_clock, m_w.owner);
        m_plotWindow->setBeforeRefresh([this] { m_recorder.settle(); });
    }
    m_plotWindow->show();
    m_plotWindow->raise();
    m_plotWindow->activateWindow();
}

void OverviewPanel::filterLogBySender(std::uint8_t address)
{
    m_logPanel.showFiltered(senderFilterText(address));
}

} // namespace lumo::overview
