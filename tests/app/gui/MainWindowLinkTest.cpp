/*
 * Drives the main window against a simulated driver and simulated configurators on a virtual
 * clock. The checks go through the window's buttons, menu items and device list. The fixture moves
 * the driver into the form as its backend but keeps a pointer to it, so each test can still add
 * devices, inject bytes or faults, and then inspect the packets sent, the boxes recorded by the
 * scripted prompter and the lines in the log. Time moves only when a test calls tick, which
 * advances the clock 50 ms and runs the receive timer's handler directly, so every timeout and
 * reconnection delay is reached by counting ticks.
 */
#include "sim/SimulatedConfigurator.h"
#include "sim/SimulatedDriver.h"

#include "app/gui/StatusPanel.h"
#include "app/gui/TMainForm.h"
#include "backend/DriverBackend.h"
#include "base/Clock.h"
#include "base/HexText.h"
#include "bus/BusMessage.h"
#include "bus/DeviceConstants.h"
#include "link/ConfiguratorLink.h"
#include "link/HardwareSettings.h"
#include "link/HostProtocol.h"
#include "compose/gui/ComposerPanel.h"
#include "link/gui/LinkController.h"
#include "link/gui/TLumoKonfigurator2SetForm.h"
#include "log/LogDocument.h"
#include "log/gui/LogPanel.h"
#include "log/gui/LogView.h"
#include "support/ScriptedPrompter.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QTableWidget>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

using lumo::base::PromptButtons;
using lumo::app::TMainForm;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// Expected box text whenever a scan or a receive start finds no configurator to open, whether
// nothing is attached or only other models are.
const std::string kNotFound = "USB Lumo konfigurátor nenalezen\r\nZkuste opojit a připojit konfigurátor";

// The main window with its connection on simulated configurators.
class MainWindowLinkTest : public ::testing::Test {
protected:
    // Ownership of the simulated driver moves into the backend and then into the form, while
    // driver keeps a non-owning pointer so tests can still add devices and faults; this body runs
    // after all members are built, which is why driver starts as nullptr.
    MainWindowLinkTest()
    {
        auto owned = std::make_unique<lumo::sim::SimulatedDriver>(clock);
        driver = owned.get();
        lumo::backend::DriverBackend backend;
        backend.driver = std::move(owned);
        backend.name = "simulated";
        form.setDriverBackend(std::move(backend));
    }

    // Defaults to SimModel::ConfiguratorV2, the model the connect tests expect to be listed and
    // opened; other models are passed explicitly to check refusals.
    lumo::sim::SimulatedConfigurator& addDevice(lumo::sim::SimModel model = lumo::sim::SimModel::ConfiguratorV2)
    {
        return driver->addDevice(model);
    }
    // Returns the link the form's controller drives, so LinkIsOpen checks the same object the
    // window uses.
    lumo::link::ConfiguratorLink& link() { return form.linkController().link(); }
    // One timer tick after 50 ms.
    void tick(int count = 1)
    {
        // Stops early once the receive timer is inactive, so asking for more ticks than needed
        // never runs the handler after receiving ends; for example, tick(21) advances the clock at
        // most 1050 ms.
        for (int i = 0; i < count && form.Timer1->isActive(); ++i) {
            clock.sleepMs(50);
            // The handler is called directly instead of waiting for the QTimer, so the test
            // decides exactly how many passes run.
            form.linkController().Timer1Timer();
        }
    }
    // Lines of Vypis (without the empty line under construction).
    Lines logLines() const
    {
        Lines out;
        const auto& doc = form.Vypis->document();
        // Lines are read in document order; skipping empty ones drops the trailing line under
        // construction, but it would also drop any blank line written to the log.
        for (std::size_t i = 0; i < doc.lineCount(); ++i)
            if (!doc.lineText(i).empty())
                out.emplace_back(doc.lineText(i));
        return out;
    }
    // True only if some host packet equals the whole byte sequence; a packet that merely starts
    // with it does not count.
    static bool sent(lumo::sim::SimulatedConfigurator& d, const Bytes& packet)
    {
        for (const auto& p : d.hostPackets())
            if (p == packet)
                return true;
        return false;
    }

    // Declared before form, and members are built in declaration order, so the clock and prompter
    // already exist when form is constructed with them.
    lumo::base::VirtualClock clock;
    lumo::test::ScriptedPrompter prompter;
    TMainForm form{prompter, clock, {std::filesystem::path(LUMO_SOURCE_DIR) / "data"}};
    lumo::sim::SimulatedDriver* driver = nullptr;
};

TEST_F(MainWindowLinkTest, ScanFillsTheListAndShowsTheFirmware)
{
    auto& device = addDevice();
    // setFirmwareDate(17, 12, 31) is shown as 31.12.2017, and that old date raises exactly one
    // box; the default simulated date 13.4.2021 raises none in the other tests.
    device.setFirmwareDate(17, 12, 31);
    form.ProhledatButton->click();
    ASSERT_EQ(form.SeznamZarizeni->count(), 1);
    EXPECT_EQ(form.SeznamZarizeni->currentText(), "Lumo configurator v2");
    EXPECT_EQ(form.FirmwareLabel->text(), "Firmware: 31.12.2017");
    EXPECT_EQ(prompter.messages(),
              Lines{"Konfigurátor má starý firmware z data 31.12.2017,\r\nJe nutno provést update firmware"});
    EXPECT_TRUE(lumo::link::LinkIsOpen(link()));
    EXPECT_TRUE(device.debugMode());

    // The menu item does the same.
    device.clearRecords();
    // Records were cleared first, so finding {4, 2} proves the menu item sent it again, not the
    // earlier scan.
    form.MenuItem4->trigger();
    EXPECT_TRUE(sent(device, {4, 2}));
}

TEST_F(MainWindowLinkTest, OnlyAChangedSelectionReconnects)
{
    auto& first = addDevice();
    auto& second = addDevice();
    form.ProhledatButton->click(); // two configurators: the first one is connected
    ASSERT_EQ(form.SeznamZarizeni->currentIndex(), 0);
    ASSERT_TRUE(first.debugMode());
    form.PrijimatButton->click();
    ASSERT_TRUE(form.Timer1->isActive());

    // Picking the device that is already chosen changes nothing, even while receiving.
    first.clearRecords();
    // activated is emitted even when the index does not change; re-choosing index 0 must send
    // nothing and must not stop the running receive timer.
    emit form.SeznamZarizeni->activated(0);
    EXPECT_TRUE(first.hostPackets().empty());
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_TRUE(lumo::link::LinkIsOpen(link()));

    // Choosing the other one connects to it.
    form.SeznamZarizeni->setCurrentIndex(1);
    // setCurrentIndex alone, with no activated signal, is enough to connect, so the switch follows
    // the index change; no box appears.
    EXPECT_TRUE(sent(second, {4, 2}));
    EXPECT_TRUE(prompter.records.empty());
}

TEST_F(MainWindowLinkTest, ScanWithoutConfiguratorLeavesNothingChosen)
{
    addDevice(lumo::sim::SimModel::RfidReader);
    // The second reader carries the description that makes a configurator model unsupported
    // elsewhere, yet here both readers give only the not-found box.
    addDevice(lumo::sim::SimModel::RfidReader).setDescription("FT232R USB UART");
    // Scanning twice checks that a repeat scan neither adds entries (the count stays 2) nor
    // changes the box; both devices are listed, but none is selected (index -1) and no link opens.
    for (int scan = 0; scan < 2; ++scan) {
        prompter.clear();
        form.ProhledatButton->click();
        EXPECT_EQ(prompter.messages(), Lines{kNotFound}) << scan;
        EXPECT_EQ(form.SeznamZarizeni->count(), 2);
        EXPECT_EQ(form.SeznamZarizeni->currentIndex(), -1);
        EXPECT_FALSE(lumo::link::LinkIsOpen(link()));
    }
    // Receiving scans the same way and opens nothing.
    prompter.clear();
    // Receiving first runs the same scan, and with no configurator the timer is never started.
    form.PrijimatButton->click();
    EXPECT_EQ(prompter.messages(), Lines{kNotFound});
    EXPECT_FALSE(lumo::link::LinkIsOpen(link()));
    EXPECT_FALSE(form.Timer1->isActive());
}

TEST_F(MainWindowLinkTest, ConnectFailuresShowTheirBoxes)
{
    // Nothing attached.
    form.ProhledatButton->click();
    EXPECT_EQ(prompter.messages(), Lines{kNotFound});
    // With nothing found, the label keeps its plain caption instead of a firmware date.
    EXPECT_EQ(form.FirmwareLabel->text(), "Konfigurátor");

    // A device the program does not support.
    auto& device = addDevice();
    device.setDescription("FT232R USB UART");
    prompter.clear();
    form.ProhledatButton->click();
    // This description alone makes even the default configurator model unsupported.
    EXPECT_EQ(prompter.messages(), Lines{"Zařízení není podporováno systémem Lumo"});

    // A configurator that does not answer the date, then the DevID, then the mode.
    device.setModel(lumo::sim::SimModel::ConfiguratorV2);
    // Each case drops the device's reply to one host packet number; dropping the first step leaves
    // the firmware unknown with no box, while a later step leaves the date read but raises that
    // step's box.
    struct Case {
        int packet;
        std::string label;
        Lines boxes;
    };
    const std::vector<Case> cases = {
        {4, "Firmware: nezjištěno", {}},
        {5, "Firmware: 13.4.2021", {"Nemohu nastavit DevID"}},
        {9, "Firmware: 13.4.2021", {"Nemohu nastavit požadovaný mód"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packet);
        prompter.clear();
        // Each later case shows the date read, so the dropped reply affects only that scan and the
        // device answers normally otherwise.
        device.failNext({lumo::sim::FaultKind::Drop}, c.packet);
        form.ProhledatButton->click();
        EXPECT_EQ(form.FirmwareLabel->text(), QString::fromStdString(c.label));
        EXPECT_EQ(prompter.messages(), c.boxes);
        for (const auto& r : prompter.records)
            EXPECT_EQ(r.buttons, PromptButtons::Abort);
    }
}

TEST_F(MainWindowLinkTest, ReceivingShowsTrafficAndLinkEvents)
{
    auto& device = addDevice();
    form.PrijimatButton->click();
    ASSERT_TRUE(form.Timer1->isActive());
    // Starting to receive connects first, so the default firmware date is already on the label.
    EXPECT_EQ(form.FirmwareLabel->text(), "Firmware: 13.4.2021");

    // buildBusMessage(3, 0, 0x30, 0, {1, 1}) is logged as a Byte message to 00 from 30 with ByteID
    // 01 and Value 01, carrying length 08 and check byte 3D.
    device.pushBusMessage(lumo::sim::buildBusMessage(3, 0, 0x30, 0, {1, 1}));
    tick();
    // One burst of host bytes yields three log lines after the bus line, so a single pass splits
    // several host packets out of one read and logs them in order.
    device.injectHostBytes({255, 17, 7, 1, 2, 3, 4, 5, 0xAA, 0xBB, 9, 1, 2, 3, 4, 5, 6});
    tick();
    const Lines lines = logLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Byte Komu=00 Odkud=30 Delka=08 UID=00 ByteID=01 Value=01 CRC=3D ");
    EXPECT_EQ(lines[1], "Reset");
    EXPECT_EQ(lines[2], "Kolize: Místo=01 Komu=02 Pocatek=03 Konec=04 Zprac=05 Data=AABB");
    EXPECT_EQ(lines[3], "iButton: 01 02 03 04 05 06");
    // The log shows its newest line.
    EXPECT_EQ(form.Vypis->caret(), form.Vypis->document().endPos());
    EXPECT_TRUE(prompter.records.empty());

    form.ZastavitButton->click();
    EXPECT_FALSE(form.Timer1->isActive());
    // Stopping leaves driver-error reporting switched on for the next start.
    EXPECT_TRUE(link().ReportDriverErrors);
    // The menu items start and stop receiving just as the buttons do.
    form.MenuItem5->trigger();
    EXPECT_TRUE(form.Timer1->isActive());
    form.MenuItem6->trigger();
    EXPECT_FALSE(form.Timer1->isActive());
}

TEST_F(MainWindowLinkTest, QuickSearchProgressArrivesInTheLog)
{
    auto& device = addDevice();
    device.addStandardDevices();
    form.PrijimatButton->click();
    // Records are cleared so the first host packet checked is the quick search request itself.
    device.clearRecords();
    form.MenuRychleHledat->trigger();
    EXPECT_EQ(device.hostPackets().front(), (Bytes{25, 4, 1, 255}));
    // Four ticks, 200 ms of virtual time, are enough for every progress report to arrive.
    tick(4);
    // The bus traffic of the devices goes on in between.
    Lines progress;
    // rfind(prefix, 0) == 0 is a starts-with test; only progress lines are kept because the bus
    // traffic lines are interleaved with them.
    for (const auto& line : logLines())
        if (line.rfind("Hledám", 0) == 0)
            progress.push_back(line);
    // One report per device of the installation, in address order, then the range's end.
    std::vector<int> addresses;
    for (const auto& d : device.devices())
        addresses.push_back(d->address());
    // The installation's device order is not assumed; sorting gives the order the log must follow.
    std::sort(addresses.begin(), addresses.end());
    Lines expected;
    for (int a : addresses)
        expected.push_back("Hledám 0x" + lumo::base::hex2(static_cast<std::uint8_t>(a)));
    expected.push_back("Hledám 0xFF");
    // At least three addresses keep the comparison from passing on a nearly empty installation.
    EXPECT_GE(addresses.size(), 3u);
    EXPECT_EQ(progress, expected);
}

TEST_F(MainWindowLinkTest, ReceivingWithoutDeviceDoesNotStart)
{
    form.PrijimatButton->click();
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(prompter.messages(), Lines{kNotFound});
}

// Unplugged while receiving and plugged back into another socket, where it gets another
// ttyUSB number: the loss is said once (one box, one log line), the firmware label and the
// device list are cleared, and the configurator is found again by itself and receiving
// goes on; the status listener hears each change.
TEST_F(MainWindowLinkTest, UnpluggedWhileReceivingIsSaidOnceAndReceivingGoesOnOnAnotherPath)
{
    auto& device = addDevice();
    // The path set before the first connect is the one the states and the loss line must name.
    driver->setPortPath(0, "/dev/ttyUSB0");
    std::vector<lumo::link::ConnectionState> states;
    // Every connectionChanged emission is stored, so states.back() is always the latest state.
    QObject::connect(&form.linkController(), &lumo::link::LinkController::connectionChanged,
                     [&](const lumo::link::ConnectionState& s) { states.push_back(s); });
    form.PrijimatButton->click();
    ASSERT_FALSE(states.empty());
    EXPECT_TRUE(states.back().receiving);
    EXPECT_EQ(states.back().port, "/dev/ttyUSB0");
    device.pushBusMessage(lumo::sim::buildBusMessage(3, 0, 0x30, 0, {1, 0}));
    tick();

    device.unplug();
    // The device returns under another location and port path, so finding it again cannot rely on
    // the old path.
    driver->setLocation(0, 0x2031);
    driver->setPortPath(0, "/dev/ttyUSB1");
    // Three ticks, 150 ms, are enough for the loss to be noticed and reported.
    tick(3);
    EXPECT_EQ(prompter.messages(), Lines{"FT_GetStatus - General IO error..."});
    EXPECT_TRUE(form.Timer1->isActive()) << "looking for the configurator";
    EXPECT_FALSE(lumo::link::LinkIsOpen(link()));
    EXPECT_EQ(form.FirmwareLabel->text(), "Konfigurátor");
    EXPECT_EQ(form.SeznamZarizeni->count(), 0);
    // The two lines are the bus message logged before the unplug and the loss line naming the old
    // path.
    ASSERT_EQ(logLines().size(), 2u);
    EXPECT_EQ(logLines()[1].rfind("Spojení s konfigurátorem přerušeno: zařízení odpojeno (/dev/ttyUSB0) v ", 0), 0u)
        << logLines()[1];
    EXPECT_TRUE(states.back().lost);
    // Sixty more ticks, 3 s of searching with the device absent, must add neither a box nor a log
    // line.
    tick(60);
    EXPECT_EQ(prompter.records.size(), 1u) << "no further boxes while looking";
    EXPECT_EQ(logLines().size(), 2u);
    // The status panel is refreshed explicitly before its label text is read.
    form.statusPanel().refresh();
    const auto* connection = form.statusBar()->findChild<QLabel*>("StavSpojeni");
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->text().toStdString(), "Spojení přerušeno: /dev/ttyUSB0 · Lumo configurator v2");
    // The screenshots are saved only for a person to look at; nothing compares them.
    form.resize(900, 600);
    form.grab().save(QString::fromStdString(
        (std::filesystem::temp_directory_path() / "lumo-reconnect-lost.png").string()));

    device.replug();
    // After the replug, 21 ticks (1050 ms) let the search reach the device on its new path and
    // resume receiving.
    tick(21);
    ASSERT_EQ(logLines().size(), 3u);
    // Only the prefix is checked, because the line goes on with how long the link was down.
    EXPECT_EQ(logLines()[2].rfind("Spojení obnoveno po ", 0), 0u) << logLines()[2];
    EXPECT_EQ(form.FirmwareLabel->text(), "Firmware: 13.4.2021");
    EXPECT_EQ(form.SeznamZarizeni->currentText(), "Lumo configurator v2");
    EXPECT_TRUE(states.back().receiving);
    EXPECT_EQ(states.back().port, "/dev/ttyUSB1");
    // A message logged after the reconnect shows receiving really resumed, and still only the
    // first box exists.
    device.pushBusMessage(lumo::sim::buildBusMessage(3, 0, 0x30, 0, {1, 1}));
    tick();
    EXPECT_EQ(logLines().size(), 4u);
    EXPECT_EQ(prompter.records.size(), 1u);
    form.statusPanel().refresh();
    form.grab().save(QString::fromStdString(
        (std::filesystem::temp_directory_path() / "lumo-reconnect-window.png").string()));

    // "Zastavit" while it is lost ends the search.
    device.unplug();
    tick(3);
    ASSERT_TRUE(states.back().lost);
    // Stopping while the link is lost ends the search and clears the lost flag in the last emitted
    // state.
    form.ZastavitButton->click();
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_FALSE(states.back().lost);
}

TEST_F(MainWindowLinkTest, DriverFailureInAPassShowsChybaFtdi)
{
    auto& device = addDevice();
    form.PrijimatButton->click();
    // The next driver read fails with ftIoError; that pass closes the link and raises one Abort
    // box.
    driver->failNextCall("read", lumo::link::ftIoError);
    device.injectHostBytes({2});
    tick();
    EXPECT_EQ(prompter.messages(), Lines{"Chyba FTDI"});
    EXPECT_EQ(prompter.records[0].buttons, PromptButtons::Abort);
    EXPECT_FALSE(lumo::link::LinkIsOpen(link()));
    // The configurator is still there: the next search finds it and receiving goes on.
    EXPECT_TRUE(form.Timer1->isActive());
    // Unlike an unplug, the device stays attached, so the same search reopens it within 21 ticks
    // with no further box.
    tick(21);
    EXPECT_TRUE(lumo::link::LinkIsOpen(link()));
    EXPECT_EQ(prompter.records.size(), 1u);
}

TEST_F(MainWindowLinkTest, IdEditAndModeGoToTheConfigurator)
{
    auto& device = addDevice();
    form.ProhledatButton->click();
    // The edit text is read as hex: "21" becomes DevID 0x21 on both the form and the device.
    form.IDEdit->setText("21");
    form.linkController().IDEditExit();
    EXPECT_EQ(form.devId(), 0x21);
    EXPECT_EQ(device.devId(), 0x21);
    // FF is refused without a box (none is recorded up to the mode checks): the edit reverts to 21
    // and the DevID stays 0x21.
    form.IDEdit->setText("FF");
    form.linkController().IDEditExit();
    EXPECT_EQ(form.IDEdit->text(), "21");
    EXPECT_EQ(form.devId(), 0x21);

    // Button 1 sets mode byte 0 and button 0 sets the debug guard byte.
    form.RadioGroup1Buttons->button(1)->click();
    EXPECT_EQ(device.modeByte(), 0);
    form.RadioGroup1Buttons->button(0)->click();
    EXPECT_EQ(device.modeByte(), lumo::bus::kDebugGuardByte);
    EXPECT_TRUE(prompter.records.empty());
    // The checked mode clicked again is no change: nothing is sent.
    device.clearRecords();
    form.RadioGroup1Buttons->button(0)->click();
    EXPECT_TRUE(device.hostPackets().empty());

    // Dropping the device's reply to packet 5 makes the DevID change fail; this box adds a retry
    // hint that the connect-time box for the same step lacks.
    device.failNext({lumo::sim::FaultKind::Drop}, 5);
    form.IDEdit->setText("22");
    form.linkController().IDEditExit();
    EXPECT_EQ(prompter.messages(), Lines{"Nemohu nastavit DevID, zkuste to znovu"});
}

TEST_F(MainWindowLinkTest, SettingsDialogFromTheMenuAndAfterAMismatch)
{
    auto& device = addDevice();
    // Settings byte 0x0F with 12.0 V on the line makes the connect open the settings dialog
    // modally as its only prompt.
    device.setSettingsByte(0x0F);
    device.setLineVoltage(12.0);
    form.ProhledatButton->click();
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].what, "modal");
    EXPECT_EQ(prompter.records[0].text, "TLumoKonfigurator2SetForm");

    auto& dialog = form.linkController().settingsForm();
    EXPECT_EQ(&dialog, form.otherWindows().settingsForm != nullptr ? form.otherWindows().settingsForm : &dialog);
    // loadFields fills the widgets from the device's settings: byte 0x0F gives RefEdit 3.90625 and
    // DelickaCB 50%.
    dialog.loadFields();
    EXPECT_EQ(dialog.RychleCB->currentText(), "Vendra S");
    EXPECT_DOUBLE_EQ(dialog.RefEdit->value(), 3.90625);
    EXPECT_EQ(dialog.DelickaCB->currentText(), "50%");

    prompter.clear();
    // With byte 0x30 the menu item opens the dialog again, and after loading, the reference reads
    // 2.5 while the divider stays 50%.
    device.setSettingsByte(0x30);
    form.MenuItem8->trigger();
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].what, "modal");
    dialog.loadFields();
    EXPECT_DOUBLE_EQ(dialog.RefEdit->value(), 2.5);
    EXPECT_EQ(dialog.DelickaCB->currentText(), "50%");

    // Nothing for an older configurator.
    device.setModel(lumo::sim::SimModel::ConfiguratorV1);
    // After rescanning as ConfiguratorV1, the menu item opens nothing and records no prompt.
    form.ProhledatButton->click();
    prompter.clear();
    form.MenuItem8->trigger();
    EXPECT_TRUE(prompter.records.empty());
}

TEST_F(MainWindowLinkTest, ClosingTheWindowStopsReceivingAndClosesTheDevice)
{
    addDevice();
    form.PrijimatButton->click();
    // Calls are cleared after the start, so only what closing does is left, and the single
    // expected call is close.
    driver->clearCalls();
    form.FormClose();
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_FALSE(lumo::link::LinkIsOpen(link()));
    EXPECT_EQ(driver->calls(), Lines{"close"});
}

} // namespace

// What "Vyšli" sends shows in the log as its own line, a text with markers only after
// the question naming its unfilled fields, and damaged messages carry their mark.
TEST_F(MainWindowLinkTest, OwnTransmissionsAndDamagedMessagesInTheLog)
{
    auto& device = addDevice();
    form.PrijimatButton->click();
    ASSERT_TRUE(form.Timer1->isActive());
    form.composerPanel().PrikazLBClick(); // Config, the chosen kind
    form.VstupSG->item(1, 1)->setText(""); // Komu left empty
    const QString text = form.PoslanoComboBox->currentText();
    ASSERT_TRUE(text.contains("??")) << text.toStdString();
    // Counts host packets starting with pktSend; empty packets are skipped before p[0] is read.
    auto sends = [&] {
        return std::count_if(device.hostPackets().begin(), device.hostPackets().end(),
                             [](const Bytes& p) { return !p.empty() && p[0] == lumo::link::pktSend; });
    };

    prompter.clear();
    // Answers are queued before the click, and the prompter hands No to the question, so nothing
    // is sent or logged.
    prompter.answers.push_back(lumo::base::PromptAnswer::No);
    form.VysliButton->click();
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].text,
              "Zpráva obsahuje nevyplněná pole (Komu) a odešla by zkrácená. Přesto vyslat?");
    EXPECT_EQ(prompter.records[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(sends(), 0);
    EXPECT_TRUE(logLines().empty());

    // A Yes answer sends the message as it stands, short one byte.
    prompter.answers.push_back(lumo::base::PromptAnswer::Yes);
    form.VysliButton->click();
    EXPECT_EQ(sends(), 1);
    ASSERT_EQ(logLines().size(), 1u);
    // Sent as it went, a byte short, so its header reads shifted and its check field marked.
    EXPECT_TRUE(logLines()[0].starts_with("Vysláno ")) << logLines()[0];
    EXPECT_NE(logLines()[0].find(" ×5 Config Komu=FE "), std::string::npos) << logLines()[0];
    const auto& doc = form.Vypis->document();
    EXPECT_EQ(lumo::log::LogDocument::attrOf(doc.lineEntries(0).front()), lumo::log::Attr::Sent);
    EXPECT_EQ(lumo::log::LogDocument::attrOf(doc.lineEntries(0).back()), lumo::log::Attr::BadCRC);

    // A whole text goes out without a question; unticked "Vyslané" keeps it out of the log.
    prompter.clear();
    form.PoslanoComboBox->setEditText("01 42 FE 07 00 09 51");
    form.VyslaneCheckBox->setChecked(false);
    form.VysliButton->click();
    EXPECT_EQ(sends(), 2);
    EXPECT_TRUE(prompter.records.empty());
    // The log still holds only the earlier line because VyslaneCheckBox was unticked.
    EXPECT_EQ(logLines().size(), 1u);

    // Received: a wrong check byte, with the time column relative to the first message.
    form.CasNaRadkuComboBox->setCurrentIndex(2);
    Bytes bad = lumo::sim::buildBusMessage(3, 0, 0x30, 0, {1, 1});
    // XOR with 0xFF turns check byte 3D into C2, which the log shows as C2≠3D, the received value
    // beside the expected one.
    bad.back() ^= 0xFF;
    device.pushBusMessage(bad);
    tick();
    ASSERT_EQ(logLines().size(), 2u);
    // (relative to the first line of the log, the sent message)
    EXPECT_TRUE(logLines()[1].starts_with("[+0:00:0")) << logLines()[1];
    EXPECT_TRUE(logLines()[1].ends_with("] Byte Komu=00 Odkud=30 Delka=08 UID=00 ByteID=01 Value=01 CRC=C2≠3D "))
        << logLines()[1];
    // lineCount() includes the empty line under construction, so lineCount() - 2 is the received
    // message's line.
    EXPECT_EQ(lumo::log::LogDocument::attrOf(doc.lineEntries(doc.lineCount() - 2).back()), lumo::log::Attr::BadCRC);
}

// With LUMO_GRAB_DIR set: the window with a sent request and its answer, a wrong check
// byte, a message cut short and a shortened send, the date and time on each line.
TEST_F(MainWindowLinkTest, GrabsTheLogWithOwnAndDamagedMessages)
{
    // Without the variable the test is skipped, so ordinary runs write no files.
    const char* dir = std::getenv("LUMO_GRAB_DIR");
    if (!dir)
        GTEST_SKIP() << "set LUMO_GRAB_DIR to look at the window";
    using lumo::sim::buildBusMessage;
    clock.setLocalBaseMs(1'797'239'103'042); // 14.12.2026 9:05:03.042
    addDevice();
    form.show();
    form.CasNaRadkuComboBox->setCurrentIndex(1);
    form.PotvrzeniCheckBox->setChecked(true);
    // Each call moves the clock 137 ms and logs the bytes straight through the log panel,
    // bypassing the device; a nonzero keep logs only that many bytes, which gives a message cut
    // short.
    auto received = [&](Bytes b, std::size_t keep = 0) {
        clock.sleepMs(137);
        form.logPanel().LogBusMessage(b.data(), keep ? keep : b.size(), -1);
    };
    received(buildBusMessage(11, 0x30, 0x21, 0, {1, 0x00, 0x00, 0xAC, 0x41}));
    form.PoslanoComboBox->setEditText("01 42 FE 07 00 09 51");
    form.VysliButton->click();
    received(buildBusMessage(2, 0xFE, 0x42, 0, {0x01, 0x00}));
    received(buildBusMessage(7, 0xFE, 0x42, 0, {0x0A, 0x10, 0x00}));
    Bytes bad = buildBusMessage(13, 0xFF, 0x30, 0, {1, 0x2A, 0, 0, 0});
    // XOR with 0x5A damages the check byte so this line shows a mismatch.
    bad.back() ^= 0x5A;
    received(bad);
    // keep = 7 logs only the first seven bytes of this message.
    received(buildBusMessage(11, 0x30, 0x21, 0, {1, 0x00, 0x00, 0xB0, 0x41}), 7);
    received(buildBusMessage(3, 0x30, 0x21, 0, {1, 1}));
    form.PrikazLB->setCurrentRow(2); // Byte
    form.VstupSG->item(1, 1)->setText("30");
    // Emptying column 6 of a Byte message gives a shortened send, and the queued Yes answers its
    // question.
    form.VstupSG->item(1, 6)->setText("");
    prompter.answers.push_back(lumo::base::PromptAnswer::Yes);
    form.VysliButton->click();
    form.resize(1640, 560); // the whole lines, check fields included
    form.grab().save(QString::fromStdString(std::string(dir) + "/vypis-vyslane-poskozene.png"));
}
