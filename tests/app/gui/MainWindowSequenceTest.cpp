/*
 * Runs test sequence files through the sequence window on top of the main window, with a simulated
 * installation behind the window's one link. SetUp installs the driver and opens the sequence
 * window. open queues a path for the scripted prompter and presses the open button. runToEnd
 * alternates 50 ms clock steps, the receive timer's handler and the panel's advance until the run
 * reports it has ended. Results are then read back from the result tree, the summary box, the
 * status label and the main log.
 */
#include "sim/SimulatedConfigurator.h"
#include "sim/SimulatedDriver.h"

#include "app/gui/TMainForm.h"
#include "backend/DriverBackend.h"
#include "base/Clock.h"
#include "link/gui/LinkController.h"
#include "log/HtmlExporter.h"
#include "log/gui/LogView.h"
#include "sequence/gui/SekvenceForm.h"
#include "sequence/gui/SequencePanel.h"
#include "support/ScriptedPrompter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using lumo::sequence::SekvenceForm;

// The window with the simulated installation behind it, on a virtual clock.
class MainWindowSequenceTest : public ::testing::Test {
protected:
    lumo::base::VirtualClock clock;
    lumo::test::ScriptedPrompter prompter;
    lumo::app::TMainForm form{prompter, clock, {std::filesystem::path(LUMO_SOURCE_DIR) / "data"}};
    // A reference initialized from form, so it must stay declared after form.
    lumo::sequence::SequencePanel& panel = form.sequencePanel();

    void SetUp() override
    {
        clock.setLocalBaseMs(1'765'791'100'000);
        auto owned = std::make_unique<lumo::sim::SimulatedDriver>(clock);
        // The configurator gets the standard set of simulated devices, so the sequences' requests
        // get answers.
        owned->addDevice().addStandardDevices();
        lumo::backend::DriverBackend backend;
        backend.driver = std::move(owned);
        form.setDriverBackend(std::move(backend));
        // window() dereferences panel.form(), which relies on this menu item having created the
        // sequence window.
        form.SekvenceItem->trigger();
    }
    SekvenceForm& window() { return *panel.form(); }
    void open(const std::string& path)
    {
        // The path is queued before the click so the file dialog answered by the prompter returns
        // it.
        prompter.files.push_back(path);
        window().OtevritButton->click();
    }
    // The receive timer's ticks and the run's looks until the run has ended.
    void runToEnd()
    {
        // The cap of 2000 ticks (100 s of virtual time) turns a run that never ends into a failure
        // instead of a hang; an ASSERT in this void helper returns only from the helper.
        for (int tick = 0; panel.running(); ++tick) {
            ASSERT_LT(tick, 2000) << "the run does not end";
            clock.sleepMs(50);
            form.linkController().Timer1Timer();
            panel.advance();
        }
    }
    std::string row(int i, int column)
    {
        return panel.form()->VysledkyTree->topLevelItem(i)->text(column).toStdString();
    }
    static std::string scratch(const std::string& name, const std::string& text)
    {
        // Files go to GoogleTest's temp directory and are written in binary so the newlines stay
        // exactly as given.
        const auto path = std::filesystem::path(testing::TempDir()) / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
};

// An example from the documentation passes in the window as on the command line; the
// log shows the traffic meanwhile, from the same link.
TEST_F(MainWindowSequenceTest, TheExampleRunsOnTheWindowsOwnLinkWhileTheLogGoesOn)
{
    ASSERT_TRUE(window().isVisible());
    // Spustit stays disabled until a file has been loaded.
    EXPECT_FALSE(window().SpustitButton->isEnabled());
    open(LUMO_SOURCE_DIR "/data/examples/konfigurovatelne-zarizeni.lumotest");
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(window().StavLabel->text().toStdString(), "Případů: 2, kroků: 4");
    EXPECT_FALSE(form.Timer1->isActive());

    window().SpustitButton->click();
    EXPECT_TRUE(panel.running());
    EXPECT_TRUE(form.Timer1->isActive()); // "Spustit" started receiving
    EXPECT_FALSE(window().SpustitButton->isEnabled());
    EXPECT_TRUE(window().ZastavitButton->isEnabled());
    runToEnd();

    ASSERT_EQ(window().VysledkyTree->topLevelItemCount(), 2);
    EXPECT_EQ(row(0, SekvenceForm::ColCase), "Identifikace zařízení 42");
    EXPECT_EQ(row(0, SekvenceForm::ColResult), "prošel");
    EXPECT_EQ(row(1, SekvenceForm::ColResult), "prošel");
    EXPECT_EQ(window().SouhrnEdit->toPlainText().toStdString(), "Případů prošlo: 2, selhalo: 0\n");
    EXPECT_TRUE(form.Timer1->isActive()); // receiving goes on after the run
    const std::string log = lumo::log::HtmlExporter::plainText(form.Vypis->document());
    // The ConfigAnswer line shows the run's traffic reached the main log over the same link.
    EXPECT_NE(log.find("ConfigAnswer Komu=FE Odkud=42"), std::string::npos) << log;
    EXPECT_TRUE(prompter.messages().empty());
}

// A failing step is shown red with its line; "Zastavit" ends the run after the step in
// progress; a malformed file is refused in a box and nothing runs.
TEST_F(MainWindowSequenceTest, FailuresStopAndMalformedFilesAreShown)
{
    // Four cases: the first passes, the second waits for a value the device does not report, the
    // third's two 2 s waits outlast the stop, and the fourth never starts, so only three rows
    // appear.
    open(scratch("okno.lumotest", "name Relé 30 zapnout\n"
                                  "send 03 30 FE 08 00 01 01 3B\n"
                                  "expect 2s ^Accept Komu=FE Odkud=30 .*Value=01\n"
                                  "name Relé hlásí opak\n"
                                  "send 05 30 FE 07 01 01 3C\n"
                                  "expect 500ms ^Answer Komu=FE Odkud=30 .*Value=00\n"
                                  "name Dlouhé čekání\n"
                                  "wait 2s\n"
                                  "wait 2s\n"
                                  "name Nedoběhne\n"
                                  "wait 1s\n"));
    window().SpustitButton->click();
    // Steps only until two result rows exist, so the stop arrives while the third case is waiting;
    // the cap of 200 ticks is 10 s.
    for (int tick = 0; window().VysledkyTree->topLevelItemCount() < 2; ++tick) {
        ASSERT_LT(tick, 200);
        clock.sleepMs(50);
        form.linkController().Timer1Timer();
        panel.advance();
    }
    window().ZastavitButton->click();
    // After the click, runToEnd drives the remaining ticks until the stopped run reports it is no
    // longer running.
    runToEnd();
    ASSERT_EQ(window().VysledkyTree->topLevelItemCount(), 3);
    EXPECT_EQ(row(0, SekvenceForm::ColResult), "prošel");
    EXPECT_EQ(row(1, SekvenceForm::ColResult),
              "řádek 6: expect 500ms ^Answer Komu=FE Odkud=30 .*Value=00: do 500 ms nepřišel řádek, který by "
              "odpovídal výrazu ^Answer Komu=FE Odkud=30 .*Value=00");
    // The failure time equals the expect's 500 ms limit, printed with a decimal comma.
    EXPECT_EQ(row(1, SekvenceForm::ColTime), "0,500 s");
    EXPECT_EQ(row(2, SekvenceForm::ColResult), "zastaven");
    EXPECT_EQ(window().StavLabel->text().toStdString(), "Běh zastaven.");
    const std::string summary = window().SouhrnEdit->toPlainText().toStdString();
    // The summary is checked by prefix: the counts first, then each failure with its file name and
    // line.
    EXPECT_EQ(summary.rfind("Případů prošlo: 1, selhalo: 1, zastaveno: 1\nSelhání:\n  okno.lumotest, řádek 6", 0), 0u)
        << summary;

    // A screenshot is taken only when LUMO_GRAB_DIR is set; processEvents lets the resize take
    // effect before the grab.
    if (const char* dir = std::getenv("LUMO_GRAB_DIR")) {
        window().resize(820, 420);
        QApplication::processEvents();
        window().grab().save(QDir(dir).filePath("testovaci-sekvence.png"));
    }

    open(scratch("zla.lumotest", "name A\nsend 01 02\nexpect 2 s ^Accept\n"));
    EXPECT_EQ(prompter.messages(),
              std::vector<std::string>{
                  "zla.lumotest, řádek 3: čas „2“ nemá jednotku (ms nebo s), například 500ms nebo 2s"});
    EXPECT_EQ(window().VysledkyTree->topLevelItemCount(), 3); // the file before stays
}

} // namespace
