#include "app/gui/RememberedSettings.h"
#include "app/gui/TMainForm.h"
#include "backend/DriverBackend.h"
#include "base/Clock.h"
#include "base/Settings.h"
#include "compose/gui/ComposerPanel.h"
#include "link/gui/LinkController.h"
#include "sim/SimulatedDriver.h"
#include "support/ScriptedPrompter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using lumo::app::TMainForm;

// One run of the program on the given settings: the window, its prompter and what it
// remembers.
struct ProgramRun {
    explicit ProgramRun(lumo::base::Settings& settings) : remembering(prompter, settings)
    {
        new lumo::app::RememberedSettings(form, settings, remembering);
    }
    lumo::base::VirtualClock clock;
    lumo::test::ScriptedPrompter prompter;
    lumo::base::RememberingPrompter remembering;
    TMainForm form{remembering, clock, {std::filesystem::path(LUMO_SOURCE_DIR) / "data"}};
};

QMenu* nedavne(TMainForm& form) { return form.findChild<QMenu*>("NedavneMenu"); }

// Two configurators of the same kind on the run's window, told apart by their serial
// numbers and ports.
lumo::sim::SimulatedDriver& twoConfigurators(ProgramRun& run)
{
    auto owned = std::make_unique<lumo::sim::SimulatedDriver>(run.clock);
    lumo::sim::SimulatedDriver& driver = *owned;
    for (std::size_t slot = 0; slot < 2; ++slot) {
        driver.addDevice();
        driver.setSerialNumber(slot, "LC000" + std::to_string(slot + 1));
        driver.setPortPath(slot, "/dev/ttyUSB" + std::to_string(slot));
    }
    lumo::backend::DriverBackend backend;
    backend.driver = std::move(owned);
    backend.name = "simulated";
    run.form.setDriverBackend(std::move(backend));
    return driver;
}

} // namespace

// What a user chose survives into the next run; a run on empty settings starts as the
// window always has.
TEST(RememberedSettings, ChoicesSurviveARestart)
{
    const auto dir = std::filesystem::temp_directory_path() / "lumo-remembered-settings";
    std::filesystem::create_directories(dir);
    const auto commands = (dir / "prikazy.txt").string();
    std::ofstream(commands, std::ios::binary) << "a:01 02\r\nb:03\r\n";

    lumo::base::MemorySettings settings;
    {
        ProgramRun first(settings);
        first.form.show();
        first.form.resize(1200, 700);
        first.form.CasyCheckBox->setChecked(true);
        first.form.PotvrzeniCheckBox->setChecked(true);
        first.form.VyslaneCheckBox->setChecked(false);
        first.form.CasNaRadkuComboBox->setCurrentIndex(3);
        first.form.PrikazLB->setCurrentRow(10);
        first.prompter.inputs.push_back("7");
        first.form.MenuOpakovat->trigger();
        first.prompter.files.push_back(commands);
        first.form.OpenBtn->click();
        first.form.hide();
    }

    ProgramRun second(settings);
    second.form.show();
    EXPECT_EQ(second.form.size(), QSize(1200, 700));
    EXPECT_TRUE(second.form.CasyCheckBox->isChecked());
    EXPECT_TRUE(second.form.PotvrzeniCheckBox->isChecked());
    EXPECT_FALSE(second.form.VyslaneCheckBox->isChecked());
    EXPECT_EQ(second.form.CasNaRadkuComboBox->currentIndex(), 3);
    EXPECT_EQ(second.form.PrikazLB->currentRow(), 10);
    EXPECT_EQ(second.form.composerPanel().composer().grid().value(0), "Double");
    EXPECT_EQ(second.form.MenuOpakovat->text(), "&Opakovat = 7");
    EXPECT_EQ(second.form.composerPanel().sender().RepeatCount(), 7);

    // "Nedávné" reopens the command file through "Načíst příkazy", without its dialog.
    QMenu* recent = nedavne(second.form);
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions()[0]->toolTip().toStdString(), commands);
    recent->actions()[0]->trigger();
    EXPECT_TRUE(second.prompter.records.empty());
    EXPECT_EQ(second.form.composerPanel().sender().history().items(), (std::vector<std::string>{"a:01 02", "b:03"}));

    lumo::base::MemorySettings none;
    ProgramRun clean(none);
    EXPECT_FALSE(clean.form.CasyCheckBox->isChecked());
    EXPECT_FALSE(clean.form.PotvrzeniCheckBox->isChecked());
    EXPECT_TRUE(clean.form.VyslaneCheckBox->isChecked());
    EXPECT_EQ(clean.form.CasNaRadkuComboBox->currentIndex(), 0);
    EXPECT_EQ(clean.form.PrikazLB->currentRow(), 0);
    EXPECT_EQ(clean.form.MenuOpakovat->text(), "&Opakovat = 5");
    ASSERT_NE(nedavne(clean.form), nullptr);
    EXPECT_FALSE(nedavne(clean.form)->isEnabled());
    std::filesystem::remove_all(dir);
}

// The device used last is selected and connected by the next run's first scan when it is
// listed among others; on settings without one the scan takes the first configurator,
// as it always has.
TEST(RememberedSettings, LastDeviceIsPreferredByTheNextRunsScan)
{
    lumo::base::MemorySettings settings;
    {
        ProgramRun first(settings);
        lumo::sim::SimulatedDriver& driver = twoConfigurators(first);
        first.form.ProhledatButton->click();
        ASSERT_TRUE(driver.portState(0).open);
        first.form.SeznamZarizeni->setCurrentIndex(1); // the user's choice
        ASSERT_TRUE(driver.portState(1).open);
        ASSERT_FALSE(driver.portState(0).open);
        first.form.linkController().closeLink();
    }
    EXPECT_EQ(settings.value("link/serial"), "LC0002");

    ProgramRun second(settings);
    lumo::sim::SimulatedDriver& driver = twoConfigurators(second);
    second.form.ProhledatButton->click();
    EXPECT_EQ(second.form.SeznamZarizeni->currentIndex(), 1);
    EXPECT_TRUE(driver.portState(1).open);
    EXPECT_FALSE(driver.portState(0).open);
    // Once something is selected, a scan keeps to the selection, as before.
    second.form.SeznamZarizeni->setCurrentIndex(0);
    second.form.ProhledatButton->click();
    EXPECT_EQ(second.form.SeznamZarizeni->currentIndex(), 0);
    EXPECT_TRUE(driver.portState(0).open);
    second.form.linkController().closeLink();

    lumo::base::MemorySettings none;
    ProgramRun clean(none);
    lumo::sim::SimulatedDriver& cleanDriver = twoConfigurators(clean);
    clean.form.ProhledatButton->click();
    EXPECT_EQ(clean.form.SeznamZarizeni->currentIndex(), 0);
    EXPECT_TRUE(cleanDriver.portState(0).open);
    EXPECT_FALSE(cleanDriver.portState(1).open);
    clean.form.linkController().closeLink();
}
