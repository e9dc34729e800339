/*
 * Builds the main window against a virtual clock and a scripted prompter and checks its
 * construction. The checks cover the listed controls' classes, captions and visibility, the menu
 * captions in order, and the title and values set at creation. They also cover where name tables
 * are looked up and what happens when one cannot be read, how the layout shares out a resize, and
 * that closing stops the receive timer. The fixture makes a fresh form per test with the source
 * tree's data folder as its one name table folder. The name table tests build their own form with
 * two folders to test the search order.
 */
#include "base/Clock.h"
#include "app/Startup.h"
#include "app/gui/TMainForm.h"
#include "base/Version.h"
#include "log/gui/LogPanel.h"
#include "log/gui/LogView.h"
#include "support/ScriptedPrompter.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using lumo::app::TMainForm;

// Local time base the clock starts at; the log renderer's last log time must equal it right after
// construction.
constexpr std::int64_t kStartLocalMs = 1'618'300'000'000;

lumo::base::VirtualClock startClock()
{
    lumo::base::VirtualClock clock;
    clock.setLocalBaseMs(kStartLocalMs);
    return clock;
}

// Member order matters: clock and prompter are built before the form, which is given both.
struct MainFormTest : ::testing::Test {
    lumo::base::VirtualClock clock = startClock();
    lumo::test::ScriptedPrompter prompter;
    TMainForm form{prompter, clock, {std::filesystem::path(LUMO_SOURCE_DIR) / "data"}};
};

// The caption text a control shows, whatever its kind.
QString shownText(QWidget* w)
{
    // QAbstractButton covers push, tool, check and radio buttons alike; a combo box reports its
    // current text and a group box its title; any other widget gives an empty string.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    return {};
}

TEST_F(MainFormTest, ControlsHaveTheirNamesKindsCaptionsAndVisibility)
{
    struct Case {
        const char* name;
        const char* kind;
        const char* text;
        bool visible;
    };
    // Visibility is tested with isVisibleTo(&form), which works while the form itself is not
    // shown; Filtred and GoodImage start hidden.
    const Case cases[] = {
        {"Vypis", "lumo::log::LogView", "", true},
        {"Filtred", "lumo::log::LogView", "", false},
        {"PrikazLB", "QListWidget", "", true},
        {"ProhledatButton", "QPushButton", "Prohledat USB", true},
        {"SeznamZarizeni", "QComboBox", "", true},
        {"FirmwareLabel", "QLabel", "Konfigurátor", true},
        {"VysliButton", "QPushButton", "Vyšli", true},
        {"PrijimatButton", "QPushButton", "Přijímat", true},
        {"ZastavitButton", "QPushButton", "Zastavit", true},
        {"SmazatButton", "QPushButton", "Smazat", true},
        {"Label1", "QLabel", "ID =", true},
        {"IDEdit", "QLineEdit", "FE", true},
        {"CasyCheckBox", "QCheckBox", "Časy", true},
        {"PotvrzeniCheckBox", "QCheckBox", "Potvrzení", true},
        {"RadioGroup1", "QGroupBox", "Mód", true},
        {"RadioGroup1Debug", "QRadioButton", "Debug", true},
        {"RadioGroup1Config", "QRadioButton", "Config", true},
        {"PoslanoComboBox", "QComboBox", "PoslanoComboBox", true},
        {"CopyBackBtn", "QToolButton", "", true},
        {"SaveBtn", "QToolButton", "", true},
        {"OpenBtn", "QToolButton", "", true},
        {"GoodImage", "QLabel", "", false},
        {"BadImage", "QLabel", "", true},
        {"FiltrCheckBox", "QCheckBox", "Filtr", true},
        {"FiltrEdit", "QLineEdit", "FiltrEdit", true},
        {"VstupSG", "QTableWidget", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Found by object name, so a renamed control fails here.
        auto* w = form.findChild<QWidget*>(c.name);
        ASSERT_NE(w, nullptr);
        // inherits compares meta-object class names, so LogView's name must be given with its
        // namespace.
        EXPECT_TRUE(w->inherits(c.kind)) << w->metaObject()->className();
        EXPECT_EQ(shownText(w), QString::fromUtf8(c.text));
        EXPECT_EQ(w->isVisibleTo(&form), c.visible);
    }

    EXPECT_FALSE(form.CasyCheckBox->isChecked());
    EXPECT_FALSE(form.PotvrzeniCheckBox->isChecked());
    EXPECT_EQ(form.radioGroup1ItemIndex(), 0);
    EXPECT_EQ(form.SaveBtn->toolTip(), "Uložit příkazy");
    EXPECT_EQ(form.OpenBtn->toolTip(), "Načíst příkazy");
    EXPECT_EQ(form.GoodImage->size(), QSize(22, 22));
    // GoodImage and BadImage share one place, so whichever is visible appears in the same spot.
    EXPECT_EQ(form.GoodImage->geometry(), form.BadImage->geometry());

    QStringList kinds;
    for (int i = 0; i < form.PrikazLB->count(); ++i)
        kinds << form.PrikazLB->item(i)->text();
    // Sixteen message kinds in this order; the row picks the kind, so row 9 is Wait, as the daily
    // use test relies on.
    EXPECT_EQ(kinds.join(','), "Config,Accept,Byte,Array,Question,Answer,ConfigAnswer,BufferFull,"
                               "RepeatNA,Wait,Double,Error,Long,Line,Extended,Text");
    EXPECT_EQ(form.PrikazLB->currentRow(), 0);
    EXPECT_TRUE(form.PrikazLB->font().bold());
    EXPECT_EQ(form.focusWidget(), form.PrikazLB);

    // Two rows; the vertical scroll bar is always off, while the horizontal one is left free to
    // appear.
    EXPECT_EQ(form.VstupSG->rowCount(), 2);
    EXPECT_EQ(form.VstupSG->horizontalHeader()->defaultSectionSize(), 70);
    EXPECT_NE(form.VstupSG->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(form.VstupSG->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_NE(form.VstupSG->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Timer1 polls every 50 ms but runs only while receiving, so it is stopped after construction.
    auto* timer = form.findChild<QTimer*>("Timer1");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 50);
    EXPECT_FALSE(timer->isActive());
}

TEST_F(MainFormTest, MenuCaptions)
{
    // Captions as they read; "&" only marks the mnemonic letter.
    auto caption = [](const QAction* a) { return QString(a->text()).remove('&'); };
    QStringList menus;
    for (QAction* a : form.menuBar()->actions())
        menus << caption(a);
    EXPECT_EQ(menus, QStringList({"Soubor", "Zobrazit", "Hardware", "Nástroje"}));

    const std::pair<const char*, const char*> items[] = {
        {"MenuItem3", "Uložit"},
        {"OtevritZaznamItem", "Otevřít záznam…"},
        {"NahravatItem", "Nahrávat do souboru…"},
        {"UlozitPcapngItem", "Uložit záznam jako pcapng…"},
        {"HledatItem", "Hledat…"},
        {"HledatDalsiItem", "Hledat další"},
        {"HledatPredchoziItem", "Hledat předchozí"},
        {"FiltrItem", "Filtr"},
        {"SmazatItem", "Smazat"},
        {"SledovatKonecItem", "Sledovat konec"},
        {"OmezeniVypisuItem", "Omezení výpisu a kruhový záznam…"},
        {"MenuItem4", "Prohledat USB"},
        {"MenuItem5", "Přijímat"},
        {"MenuItem6", "Zastavit"},
        {"MenuItem7", "Nahrát firmware"},
        {"MenuItem8", "Nastavní hardwaru"},
        {"MenuOpakovat", "Opakovat = 5"},
        {"MenuRychleHledat", "Rychle hledat"},
        {"MenuItem10", "Hex/Dec translator"},
        {"BytyNaDouble", "Byty na Double"},
        {"SifrovaniItem", "Šifrování"},
        {"PrehledItem", "Přehled sběrnice"},
        {"GrafItem", "Graf hodnot"},
        {"SekvenceItem", "Testovací sekvence…"},
    };
    // Walks every menu's items in order and skips separators, so the list above fixes both the
    // captions and their order across menus.
    QStringList inMenus;
    for (QAction* m : form.menuBar()->actions())
        for (QAction* a : m->menu()->actions())
            if (!a->isSeparator())
                inMenus << a->objectName() + "=" + caption(a);
    QStringList expected;
    for (const auto& [name, caption] : items)
        expected << QString::fromUtf8(name) + "=" + QString::fromUtf8(caption);
    EXPECT_EQ(inMenus, expected);
}

TEST_F(MainFormTest, FormCreateSetsCaptionAndProgramValues)
{
    const QString version = QString::fromStdString(lumo::base::FileVersionText());
    // FileVersionText must be four dotted numbers, and the title embeds it together with the build
    // date.
    EXPECT_TRUE(QRegularExpression(R"(^\d+\.\d+\.\d+\.\d+$)").match(version).hasMatch()) << version.toStdString();
    EXPECT_EQ(form.windowTitle(), "Tester Lumo v " + version + ", build " + lumo::base::kBuildDate);

    // 254 is the id shown as FE in IDEdit.
    EXPECT_EQ(form.devId(), 254);
    EXPECT_FALSE(form.nameTables().devTypes.empty());
    EXPECT_FALSE(form.nameTables().extendedTypes.empty());
    EXPECT_EQ(form.logPanel().writer().renderer().lastLogTime(), kStartLocalMs);
    // No scan has run, so the device list is empty.
    EXPECT_EQ(form.SeznamZarizeni->count(), 0);
    EXPECT_TRUE(form.SeznamZarizeni->currentText().isEmpty());
}

TEST(MainForm, NameTablesFromTheSecondFolderWhenTheFirstHasNone)
{
    lumo::base::VirtualClock clock;
    lumo::test::ScriptedPrompter prompter;
    // An existing folder with no name tables; the form falls through to the data folder without
    // prompting.
    const auto empty = std::filesystem::path(LUMO_BINARY_DIR) / "no-name-tables-here";
    std::filesystem::create_directories(empty);
    TMainForm form(prompter, clock, {empty, std::filesystem::path(LUMO_SOURCE_DIR) / "data"});
    EXPECT_FALSE(form.nameTables().devTypes.empty());
    EXPECT_TRUE(prompter.records.empty());
}

TEST(MainForm, UnreadableNameTableIsShownAndTheWindowStartsWithout)
{
    lumo::base::VirtualClock clock;
    lumo::test::ScriptedPrompter prompter;
    const auto dir = std::filesystem::path(LUMO_BINARY_DIR) / "unreadable-name-tables";
    // Clearing first lets create_symlink succeed even if an earlier run left the link behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // A regular file whose reading fails, whoever runs the test (a mode of 000 would not
    // stop root): this process's memory read from address 0.
    std::filesystem::create_symlink("/proc/self/mem", dir / "DevTypes.txt");
    TMainForm form(prompter, clock, {dir, std::filesystem::path(LUMO_SOURCE_DIR) / "data"});
    // The failed read of DevTypes.txt is reported once, as an error naming the file. Both tables
    // stay empty, so the data folder's tables are not used in its place.
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].kind, lumo::base::PromptKind::Error);
    EXPECT_NE(prompter.records[0].text.find("DevTypes.txt"), std::string::npos) << prompter.records[0].text;
    EXPECT_TRUE(form.nameTables().devTypes.empty());
    EXPECT_TRUE(form.nameTables().extendedTypes.empty());
    std::filesystem::remove_all(dir);
}

TEST_F(MainFormTest, DesignSizeAndLogAreaFollowsTheWindow)
{
    // Design size is 1020×644; the window may shrink only in height, down to 400.
    EXPECT_EQ(form.size(), QSize(1020, 644));
    EXPECT_EQ(form.minimumSize(), QSize(1020, 400));
    // Geometry is checked after show, once the layouts have placed the controls.
    form.show();
    ASSERT_TRUE(form.isVisible());

    const QRect log = form.Vypis->geometry();
    // Filtred covers exactly the same area as Vypis.
    EXPECT_EQ(form.Filtred->geometry(), log);
    const QRect list = form.PrikazLB->geometry();
    EXPECT_GT(form.PrikazLB->mapTo(&form, QPoint()).x(), form.Vypis->mapTo(&form, QPoint()).x() + log.width());
    const QPoint grid = form.VstupSG->mapTo(&form, QPoint(0, form.VstupSG->height()));
    // The grid's bottom edge ends within 20 pixels above the status bar's top.
    EXPECT_GT(grid.y(), form.statusBar()->mapTo(&form, QPoint()).y() - 20); // just above the status bar
    EXPECT_GT(form.VstupSG->width(), 980);

    form.resize(1020, 500);
    // Taking 144 pixels off the height (644 to 500) takes exactly 144 from the log and leaves its
    // width; the command list gets shorter too.
    EXPECT_EQ(form.Vypis->height(), log.height() - 144);
    EXPECT_EQ(form.Vypis->width(), log.width());
    EXPECT_LT(form.PrikazLB->height(), list.height());
    form.resize(1300, 700);
    // Adding 280 pixels of width (1020 to 1300) goes entirely to the log.
    EXPECT_EQ(form.Vypis->width(), log.width() + 280);
    form.hide();
}

TEST_F(MainFormTest, ClosingStopsTheReceiveTimerAndWaits)
{
    form.Timer1->start();
    const auto before = clock.nowUs();
    // close stops Timer1 and lets at least 200 ms pass on the virtual clock before returning.
    form.close();
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_GE(clock.nowUs() - before, 200'000);
}

} // namespace
