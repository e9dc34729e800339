/*
 * Tests the bus overview window inside a Shell holding the main window's pieces it works with: a
 * LogPanel over two LogViews with the filter box and edit, and an OverviewPanel wired to the two
 * menu actions. Messages reach the panel through its receive log and show in the log as well. The
 * window builds its table of senders from the statistics only while it is shown. The checks cover
 * sorting, fading of silent senders, the load line, filtering the log by a double-click,
 * resetting, and when the refresh timer runs.
 */
#include "../OverviewFixtures.h"

#include "base/Clock.h"
#include "log/HtmlExporter.h"
#include "log/gui/LogPanel.h"
#include "log/gui/LogView.h"
#include "overview/gui/BusOverviewWindow.h"
#include "overview/gui/OverviewModel.h"
#include "overview/gui/OverviewPanel.h"
#include "support/ScriptedPrompter.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::overview;
using overview::fixtures::Bytes;
using overview::fixtures::message;

namespace {

// The main window's pieces the overview meets: the log with its filter, the menu items.
struct Shell {
    QWidget w;
    log::LogView* vypis = new log::LogView(&w);
    log::LogView* filtred = new log::LogView(&w);
    QCheckBox* filtr = new QCheckBox("Filtr", &w);
    QLineEdit* filtrEdit = new QLineEdit("FiltrEdit", &w);
    QAction* prehled = new QAction("Přehled sběrnice", &w);
    QAction* graf = new QAction("Graf hodnot", &w);
    lumo::test::ScriptedPrompter prompter;
    // Starts at zero, and receive sets it to each message's time before handing the message on.
    base::VirtualClock clock{0};
    base::NameTables tables = fixtures::sampleTables();
    log::LogPanel* log;
    OverviewPanel* overview;

    Shell()
    {
        log::LogPanelWidgets lw;
        lw.vypis = vypis;
        lw.filtred = filtred;
        lw.filtrCheckBox = filtr;
        lw.filtrEdit = filtrEdit;
        log = new log::LogPanel(lw, prompter, clock, tables, &w);
        OverviewWidgets ow;
        ow.prehledAction = prehled;
        ow.grafAction = graf;
        ow.owner = &w;
        overview = new OverviewPanel(ow, clock, tables, prompter, *log, *log, &w);
    }

    void receive(const Bytes& m, std::int64_t atMs)
    {
        // Advancing by the difference from now sets the clock to exactly atMs; the 22 messages
        // name earlier times than the 21 ones before them.
        clock.advanceUs(atMs * 1000 - clock.nowUs());
        // -1 is passed as no hardware time report.
        overview->receiveLog().LogBusMessage(m.data(), m.size(), -1);
    }
};

// Searches the table's own model, the sorted one, so the row found is the row shown; gives -1 if
// no row has that address.
int rowOfAddress(const QTableView* table, const char* address)
{
    for (int r = 0; r < table->model()->rowCount(); ++r)
        if (table->model()->index(r, OverviewModel::colAddress).data().toString() == address)
            return r;
    return -1;
}

TEST(OverviewWindow, TableOfSendersSortsFadesAndFiltersTheLog)
{
    Shell shell;
    // 21 talks every 100 ms for 3 s; 22 says twice and falls silent; 40 tells its type.
    for (int i = 0; i < 30; ++i)
        shell.receive(fixtures::doubleMessage(0x21, 1, 20.0f + i), i * 100);
    shell.receive(message(bus::kindByte, 0x22, {1, 1}), 200);
    shell.receive(message(bus::kindByte, 0x22, {1, 0}), 250);
    shell.receive(message(bus::kindConfigAnswer, 0x40, {10, 0x20, 0x00}), 2950);
    shell.overview->receiveLog().AppendLogLine("Buffer full");
    // Everything went to the log as well.
    const std::string logged = log::HtmlExporter::plainText(shell.vypis->document());
    EXPECT_NE(logged.find("Buffer full"), std::string::npos);
    EXPECT_NE(logged.find("ConfigAnswer Komu=FE Odkud=40"), std::string::npos);

    shell.prehled->trigger();
    BusOverviewWindow* window = shell.overview->overviewWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    window->findChild<QSpinBox*>("ZesednoutSE")->setValue(1); // silent for 1 s: fade
    // Refreshing directly, rather than waiting for the timer, puts every message into the table
    // before the checks.
    window->refresh();
    QTableView* table = window->table();
    ASSERT_EQ(table->model()->rowCount(), 3);
    // Buffer full came as a plain log line, not a bus message, yet the load label counts it.
    EXPECT_TRUE(window->findChild<QLabel*>("ZatizeniLabel")->text().contains("Buffer full 1"));

    // Sorted by messages, most first.
    table->sortByColumn(OverviewModel::colMessages, Qt::DescendingOrder);
    auto cell = [table](int row, int column) { return table->model()->index(row, column).data().toString(); };
    EXPECT_EQ(cell(0, OverviewModel::colAddress), "21");
    EXPECT_EQ(cell(0, OverviewModel::colMessages), "30");
    EXPECT_EQ(cell(1, OverviewModel::colAddress), "22");
    // 40 is named Rele from the ConfigAnswer carrying 0x20; with a single message it sorts last.
    EXPECT_EQ(cell(2, OverviewModel::colDevType), "Rele");

    // 22 has been silent for 2.75 s: faded; 21 is not.
    const int row22 = rowOfAddress(table, "22");
    const int row21 = rowOfAddress(table, "21");
    // A faded row has a foreground colour set, while an active one leaves the role empty and takes
    // the default.
    EXPECT_TRUE(table->model()->index(row22, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(table->model()->index(row21, 0).data(Qt::ForegroundRole).isValid());
    // A sender that joins later keeps the order.
    shell.receive(message(bus::kindByte, 0x05, {1, 1}), 3000);
    window->refresh();
    ASSERT_EQ(table->model()->rowCount(), 4);
    // 05 has one message, like 40, and lands in the last row after it.
    EXPECT_EQ(cell(3, OverviewModel::colAddress), "05");

    // Double-click on 22: the log shows what 22 sends.
    const QModelIndex index = table->model()->index(rowOfAddress(table, "22"), OverviewModel::colMessages);
    table->scrollTo(index);
    // As the system delivers it: a click, then the double-click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
    // The double-click writes Odkud=22 into the filter edit and checks the filter box, so the
    // filtered view holds only lines sent by 22.
    EXPECT_EQ(shell.filtrEdit->text(), "Odkud=22");
    EXPECT_TRUE(shell.filtr->isChecked());
    const std::string shown = log::HtmlExporter::plainText(shell.filtred->document());
    EXPECT_NE(shown.find("Byte Komu=FE Odkud=22"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Odkud=21"), std::string::npos) << shown;

    // "Vynulovat" starts again.
    window->findChild<QPushButton*>("VynulovatButton")->click();
    // Resetting empties the table at once, without waiting for a refresh.
    EXPECT_EQ(table->model()->rowCount(), 0);
}

TEST(OverviewWindow, ReadsTheStatisticsOnlyWhileShown)
{
    Shell shell;
    EXPECT_EQ(shell.overview->overviewWindow(), nullptr); // nothing made before it is asked for
    shell.prehled->trigger();
    BusOverviewWindow* window = shell.overview->overviewWindow();
    // While shown, the window refreshes at least four times a second.
    EXPECT_TRUE(window->refreshTimer()->isActive());
    EXPECT_LE(window->refreshTimer()->interval(), 1000 / 4);
    window->close();
    // Closing stops the timer, so a message arriving afterwards leaves the model as it was.
    EXPECT_FALSE(window->refreshTimer()->isActive());
    shell.receive(message(bus::kindByte, 0x22, {1, 1}), 100);
    EXPECT_EQ(window->model().rowCount(), 0); // untouched while closed
    shell.prehled->trigger();
    // Triggering the action again reuses the same window and reads the statistics again as it
    // shows.
    EXPECT_EQ(window, shell.overview->overviewWindow());
    EXPECT_EQ(window->model().rowCount(), 1); // read again on showing
}

} // namespace
