/*
 * Builds a main window on a simulated driver without a fixture. One timer pass receives a bus
 * message and a burst of host bytes, and the test checks that the same traffic reaches both the
 * log's plain text and the overview's statistics and value series. It then triggers the two menu
 * items and checks that they create and show the overview and plot windows.
 */
#include "sim/SimulatedConfigurator.h"
#include "sim/SimulatedDriver.h"

#include "app/gui/TMainForm.h"
#include "backend/DriverBackend.h"
#include "base/Clock.h"
#include "link/gui/LinkController.h"
#include "log/HtmlExporter.h"
#include "log/gui/LogView.h"
#include "overview/SeriesKey.h"
#include "overview/gui/BusOverviewWindow.h"
#include "overview/gui/OverviewPanel.h"
#include "overview/gui/ValuePlotWindow.h"
#include "support/ScriptedPrompter.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// What the main window receives reaches the log and the overview alike.
TEST(MainWindowOverview, ReceivedTrafficFeedsTheLogAndTheOverview)
{
    lumo::base::VirtualClock clock;
    lumo::test::ScriptedPrompter prompter;
    lumo::app::TMainForm form{prompter, clock, {std::filesystem::path(LUMO_SOURCE_DIR) / "data"}};
    auto owned = std::make_unique<lumo::sim::SimulatedDriver>(clock);
    lumo::sim::SimulatedConfigurator& device = owned->addDevice(lumo::sim::SimModel::ConfiguratorV2);
    lumo::backend::DriverBackend backend;
    backend.driver = std::move(owned);
    form.setDriverBackend(std::move(backend));

    form.PrijimatButton->click();
    ASSERT_TRUE(form.Timer1->isActive());
    // A Double message to 00 from 0x21 with ByteID 01; the series keyed by 21:Double:01 must hold
    // its value as 21.5.
    device.pushBusMessage(lumo::sim::buildBusMessage(11, 0, 0x21, 0, {1, 0, 0, 0xAC, 0x41}));
    // These host bytes give the buffer-full log line and, in the statistics, one collision for
    // sender 0x21 and one buffer-full count.
    device.injectHostBytes({7, 17, 5, 0x21, 2, 3, 4, 5});
    clock.sleepMs(50);
    form.linkController().Timer1Timer();

    const std::string log = lumo::log::HtmlExporter::plainText(form.Vypis->document());
    EXPECT_NE(log.find("Double Komu=00 Odkud=21"), std::string::npos) << log;
    EXPECT_NE(log.find("Buffer full"), std::string::npos) << log;

    lumo::overview::OverviewPanel& overview = form.overviewPanel();
    // The snapshot is taken at the virtual clock's current time, after the single 50 ms pass.
    const auto s = overview.statistics().snapshot(clock.tickMs());
    ASSERT_EQ(s.senders.size(), 1u);
    EXPECT_EQ(s.senders[0].address, 0x21);
    EXPECT_EQ(s.senders[0].messages, 1u);
    EXPECT_EQ(s.senders[0].collisions, 1u);
    EXPECT_EQ(s.load.bufferFull, 1u);
    const auto key = *lumo::overview::parseSeriesSpec("21:Double:01");
    ASSERT_NE(overview.series().find(key), nullptr);
    EXPECT_EQ(overview.series().find(key)->values, std::vector<double>{21.5});

    // The menu items open the windows.
    form.PrehledItem->trigger();
    ASSERT_NE(overview.overviewWindow(), nullptr);
    EXPECT_TRUE(overview.overviewWindow()->isVisible());
    form.GrafItem->trigger();
    ASSERT_NE(overview.plotWindow(), nullptr);
    EXPECT_TRUE(overview.plotWindow()->showSeries(key));
}

} // namespace
