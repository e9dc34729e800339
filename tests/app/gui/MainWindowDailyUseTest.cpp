/*
 * Drives the shown, active main window with key presses and clicks on a simulated configurator. It
 * covers menu mnemonics and shortcuts, the repeat count prompt, receiving, stopping, sending and
 * clearing by keyboard, and the status bar counts. The fixture hands the form a DriverBackend that
 * owns a SimulatedDriver and keeps a raw pointer for adding devices. Time is virtual: tick moves
 * the clock by the timer's 50 ms and calls the link controller's timer handler directly. One test
 * saves screenshots only when LUMO_GRAB_DIR is set, and the last checks that Qt's own texts load
 * in Czech.
 */
#include "sim/SimulatedConfigurator.h"
#include "sim/SimulatedDriver.h"

#include "app/gui/QtTranslations.h"
#include "app/gui/StatusPanel.h"
#include "app/gui/TMainForm.h"
#include "backend/DriverBackend.h"
#include "base/Clock.h"
#include "base/HexText.h"
#include "link/gui/LinkController.h"
#include "log/gui/LogFindBar.h"
#include "log/gui/LogPanel.h"
#include "log/gui/LogView.h"
#include "overview/gui/OverviewPanel.h"
#include "support/ScriptedPrompter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

using lumo::app::TMainForm;
using Bytes = std::vector<std::uint8_t>;

// The main window, shown and active (window shortcuts need that), on a simulated
// configurator.
class MainWindowDailyUseTest : public ::testing::Test {
protected:
    MainWindowDailyUseTest()
    {
        // The driver runs on the fixture's clock, so its time moves only with tick and sleepMs.
        auto owned = std::make_unique<lumo::sim::SimulatedDriver>(clock);
        driver = owned.get();
        lumo::backend::DriverBackend backend;
        backend.driver = std::move(owned);
        backend.name = "simulated";
        // The backend, and the driver with it, move into the form; driver stays usable as long as
        // form lives.
        form.setDriverBackend(std::move(backend));
        form.Vypis->setFrameInterval(0);
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    void tick(int count = 1)
    {
        // Stops early once receiving has stopped, because the timer would no longer fire.
        for (int i = 0; i < count && form.Timer1->isActive(); ++i) {
            clock.sleepMs(50);
            // Calls the handler directly instead of waiting for Timer1, after moving the clock by
            // its 50 ms interval.
            form.linkController().Timer1Timer();
        }
    }
    QString status(const char* field)
    {
        // Refreshed first so the label shows the latest counts; a missing or hidden label reads as
        // empty.
        form.statusPanel().refresh();
        auto* l = form.statusBar()->findChild<QLabel*>(field);
        return l && !l->isHidden() ? l->text() : QString();
    }
    void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // Focus first, so the key event reaches w and the shortcuts active there.
        w->setFocus();
        QTest::keyClick(w, k, m);
    }

    // Declared before form, which is built from them in member order.
    lumo::base::VirtualClock clock;
    lumo::test::ScriptedPrompter prompter;
    TMainForm form{prompter, clock, {std::filesystem::path(LUMO_SOURCE_DIR) / "data"}};
    lumo::sim::SimulatedDriver* driver = nullptr;
};

TEST_F(MainWindowDailyUseTest, MenusHaveMnemonicsAndShowTheShortcuts)
{
    // Every menu and item has one mnemonic, unique within its menu.
    std::set<QChar> bar;
    for (QAction* m : form.menuBar()->actions()) {
        const QString t = m->text();
        // Exactly one & per caption; the letter after it, in lower case, must be unique on the
        // menu bar and, for items, within their menu.
        ASSERT_EQ(t.count('&'), 1) << t.toStdString();
        EXPECT_TRUE(bar.insert(t[t.indexOf('&') + 1].toLower()).second) << t.toStdString();
        std::set<QChar> letters;
        for (QAction* a : m->menu()->actions()) {
            if (a->isSeparator())
                continue;
            const QString c = a->text();
            ASSERT_EQ(c.count('&'), 1) << c.toStdString();
            EXPECT_TRUE(letters.insert(c[c.indexOf('&') + 1].toLower()).second) << c.toStdString();
        }
    }
    const std::pair<QAction*, const char*> shortcuts[] = {
        {form.MenuItem3, "Ctrl+S"},          {form.OtevritZaznamItem, "Ctrl+O"},
        {form.HledatItem, "Ctrl+F"},         {form.HledatDalsiItem, "F3"},
        {form.HledatPredchoziItem, "Shift+F3"}, {form.FiltrItem, "Ctrl+Shift+F"},
        {form.SmazatItem, "Ctrl+L"},         {form.SledovatKonecItem, "ScrollLock"},
        {form.MenuItem5, "F5"},              {form.MenuItem6, "F6"},
    };
    // QKeySequence::toString gives the portable text form, such as "Shift+F3".
    for (const auto& [action, keys] : shortcuts)
        EXPECT_EQ(action->shortcut().toString().toStdString(), keys) << action->objectName().toStdString();
}

TEST_F(MainWindowDailyUseTest, RepeatCountMnemonicAsksForTheCountAndSurvivesItsChange)
{
    // Alt+H opens "Hardware", O asks for the repeat count; the rewritten caption keeps
    // the letter.
    QMenu* hardware = form.menuBar()->findChild<QMenu*>("MenuItem2");
    ASSERT_NE(hardware, nullptr);
    // Two rounds: the second checks that the caption rewritten with the first count still carries
    // the O mnemonic.
    for (const char* answer : {"9", "3"}) {
        // The answer is queued before the key, so the prompter has it when the menu item asks.
        prompter.inputs.push_back(answer);
        key(form.PrikazLB, Qt::Key_H, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hardware->isVisible(); }));
        if (const char* dir = std::getenv("LUMO_GRAB_DIR"))
            hardware->grab().save(QString(dir) + "/menu-hardware-" + answer + ".png");
        // O picks MenuOpakovat, which asks for the count, writes it into its caption and closes
        // the menu.
        QTest::keyClick(hardware, Qt::Key_O);
        ASSERT_FALSE(prompter.records.empty());
        EXPECT_EQ(prompter.records.back().text, "Kolikrám opakovat vysílání zprávy? (DEF=5)");
        EXPECT_EQ(form.MenuOpakovat->text().toStdString(), std::string("&Opakovat = ") + answer);
        EXPECT_FALSE(hardware->isVisible());
    }
}

TEST_F(MainWindowDailyUseTest, KeysReceiveStopSendClearAndFilter)
{
    auto& device = driver->addDevice();
    EXPECT_EQ(status("StavSpojeni"), "Nepřipojeno");
    EXPECT_EQ(status("StavPrijem"), "");

    key(form.PrikazLB, Qt::Key_F5);
    ASSERT_TRUE(form.Timer1->isActive());
    EXPECT_EQ(status("StavSpojeni"), "Připojeno: Lumo configurator v2");
    EXPECT_EQ(status("StavPrijem"), "Přijímá");
    // Escape stops receiving when the focused control does not use the key itself.
    key(form.PrikazLB, Qt::Key_Escape); // taken by no control: "Zastavit"
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(status("StavPrijem"), "");
    key(form.Vypis, Qt::Key_F5);
    ASSERT_TRUE(form.Timer1->isActive());
    key(form.Vypis, Qt::Key_F6);
    EXPECT_FALSE(form.Timer1->isActive());

    // Ctrl+Enter sends what the composer holds, also from a cell being edited.
    form.PoslanoComboBox->setEditText("0A FE 01 07 00 C8 D0");
    // Ctrl+Return in the combo sends the composer's hex text as bytes.
    key(form.PoslanoComboBox, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(device.sentMessages().size(), 1u);
    EXPECT_EQ(device.sentMessages().back(), (Bytes{0x0A, 0xFE, 0x01, 0x07, 0x00, 0xC8, 0xD0}));
    // Row 9 is Wait. Column 1 gets 05 and column 4 gets 00, and the value typed into column 5
    // while editing is C9.
    form.PrikazLB->setCurrentRow(9); // Wait: Typ Komu Odkud Delka UID ms CRC
    for (auto [column, text] : {std::pair{1, "05"}, std::pair{4, "00"}}) {
        // item returns null for a cell never filled, so one is made before its text is set.
        if (!form.VstupSG->item(1, column))
            form.VstupSG->setItem(1, column, new QTableWidgetItem);
        form.VstupSG->item(1, column)->setText(text);
    }
    const int valueColumn = 5;
    form.VstupSG->setCurrentCell(1, valueColumn);
    form.VstupSG->editItem(form.VstupSG->item(1, valueColumn));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && form.VstupSG->isAncestorOf(editor));
    QTest::keyClicks(editor, "C9");
    // Ctrl with keypad Enter inside the cell editor also sends, and the message already carries
    // the C9 still being typed.
    QTest::keyClick(editor, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    ASSERT_EQ(device.sentMessages().size(), 2u);
    const Bytes wait = device.sentMessages().back();
    // Only the first six bytes are compared.
    EXPECT_EQ(Bytes(wait.begin(), wait.begin() + std::min<std::size_t>(wait.size(), 6)),
              (Bytes{0x0A, 0x05, 0xFE, 0x07, 0x00, 0xC9}));
    // Enter without Ctrl in the log is still a line break, and Ctrl+Enter there sends nothing.
    key(form.Vypis, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(device.sentMessages().size(), 2u);

    // The log gets content first, so Ctrl+L has something to clear down to zero lines.
    form.Vypis->writeLine({});
    form.logPanel().AppendLogLine("Reset");
    key(form.Vypis, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(form.Vypis->document().lineCount(), 0u);
    key(form.PrikazLB, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(form.FiltrCheckBox->isChecked());
    key(form.PrikazLB, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(form.HledatBar->isHidden());
    EXPECT_TRUE(form.HledatBar->edit()->hasFocus());
    EXPECT_TRUE(form.HledatBar->edit()->isClearButtonEnabled()); // made when the bar first shows
    // Esc in the find bar closes it and stops nothing.
    key(form.PrikazLB, Qt::Key_F5);
    // Escape in the find bar closes only the bar; receiving, started by F5 just before, goes on.
    key(form.HledatBar->edit(), Qt::Key_Escape);
    EXPECT_TRUE(form.HledatBar->isHidden());
    EXPECT_TRUE(form.Timer1->isActive());
}

TEST_F(MainWindowDailyUseTest, StatusBarCountsDamageAndBufferFullSinceTheStart)
{
    auto& device = driver->addDevice();
    form.PrijimatButton->click();
    ASSERT_TRUE(form.Timer1->isActive());
    device.pushBusMessage(*lumo::base::parseHexBytes("01 FE 01 0B 00 03 10 00 01 7F 9E"));
    device.pushBusMessage(*lumo::base::parseHexBytes("01 FE 01 0B 00 03 10 00 01 7F 00"));
    device.injectBufferFull();
    // Four ticks, 200 ms of virtual time, carry both messages and the buffer full through the
    // timer handler: one damaged message and one buffer full.
    tick(4);
    EXPECT_EQ(status("StavPoskozene"), "Poškozené: 1 · Buffer full: 1");
    EXPECT_TRUE(status("StavProvoz").endsWith(" %")) << status("StavProvoz").toStdString();
    // The overview's "Vynulovat" starts its own counting again, not the status bar's.
    form.overviewPanel().statistics().reset(clock.tickMs());
    EXPECT_EQ(status("StavPoskozene"), "Poškozené: 1 · Buffer full: 1");
    EXPECT_EQ(status("StavProvoz"), "0.0 zpráv/s · zatížení 0.0 %");
}

// With LUMO_GRAB_DIR set: the window receiving from the simulated installation, with its
// status bar, paused, and searching, as PNGs for the README.
TEST_F(MainWindowDailyUseTest, GrabsTheDailyViews)
{
    const char* dir = std::getenv("LUMO_GRAB_DIR");
    // Skipped in normal runs, since the test only writes pictures.
    if (!dir)
        GTEST_SKIP() << "set LUMO_GRAB_DIR to look at the window";
    clock.setLocalBaseMs(1'765'791'100'000); // 15.12.2025 9:38:20 UTC
    auto& device = driver->addDevice();
    device.addStandardDevices();
    form.resize(1020, 644);
    form.CasyCheckBox->setChecked(true);
    form.PrijimatButton->click();
    device.pushBusMessage(*lumo::base::parseHexBytes("01 FE 01 0B 00 03 10 00 01 7F 00"));
    device.injectBufferFull();
    // 400 ticks are 20 s of virtual time, with Časy on and one damaged message and a buffer full
    // counted.
    tick(400);
    QApplication::processEvents();
    form.statusPanel().refresh();
    form.grab().save(QDir(dir).filePath("stavovy-radek.png"));

    for (int i = 0; i < 3; ++i)
        QTest::keyClick(form.Vypis, Qt::Key_PageUp);
    tick(200);
    QApplication::processEvents();
    form.statusPanel().refresh();
    form.grab().save(QDir(dir).filePath("pozastaveny-vypis.png"));

    form.HledatItem->trigger();
    QTest::keyClicks(form.HledatBar->edit(), "procenta=");
    QApplication::processEvents();
    form.grab().save(QDir(dir).filePath("hledani.png"));
}

TEST(QtTranslations, QtsOwnTextsSpeakCzech)
{
    // Loaded from Qt's folder when the program's own has no translations.
    QTranslator* t = lumo::app::installQtTranslations(*QCoreApplication::instance(),
                                                      {QDir::temp().filePath("lumo-none"),
                                                       lumo::app::qtTranslationDirs().back()});
    // Null means no folder gave a translation; a non-null translator is installed, and the test
    // removes and deletes it itself.
    ASSERT_NE(t, nullptr) << "Qt's Czech translations (qt6-translations-l10n) are missing";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Zrušit"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Close"), QString::fromUtf8("Zavřít"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8("Hledat v:"));
    QCoreApplication::removeTranslator(t);
    delete t;
    // With only the missing folder, nothing is installed and nullptr comes back.
    EXPECT_EQ(lumo::app::installQtTranslations(*QCoreApplication::instance(), {QDir::temp().filePath("lumo-none")}),
              nullptr);
}

} // namespace
