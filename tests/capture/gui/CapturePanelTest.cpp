/*
 * Drives the main window, with a simulated driver and configurator behind it, through the capture
 * features. These are recording the log into a .lumocap file, opening a capture back into the log,
 * exporting pcapng, stopping on a write error, and the session limits with ring recording. The
 * receive loop runs only when tick calls the link controller's timer handler, and each tick moves
 * the VirtualClock by 50 ms, so time and traffic advance in the test's own order. File dialogs and
 * boxes go through a ScriptedPrompter: queued files answer the dialogs, and its records say what
 * was asked and shown. Each test works in a temporary folder that is removed on teardown, after
 * any running recording is stopped.
 */
#include "sim/SimulatedConfigurator.h"
#include "sim/SimulatedDriver.h"

#include "app/gui/TMainForm.h"
#include "backend/DriverBackend.h"
#include "base/Clock.h"
#include "base/Settings.h"
#include "capture/gui/CapturePanel.h"
#include "capture/gui/SessionLimitsDialog.h"
#include "link/gui/LinkController.h"
#include "log/gui/LogView.h"
#include "support/FileSizeLimit.h"
#include "support/PcapngRead.h"
#include "support/ScriptedPrompter.h"
#include "support/TextFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>


#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using lumo::test::fileText;
using lumo::test::linesOf;
using lumo::base::PromptKind;
using Lines = std::vector<std::string>;

// The main window on a simulated configurator whose bus says a few things.
class CapturePanelTest : public ::testing::Test {
protected:
    CapturePanelTest()
    {
        // The process id keeps the folder apart from other runs. It is emptied first in case an
        // earlier run left files in it.
        dir = fs::temp_directory_path() / ("lumo_capture_gui_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The form takes ownership of the driver through the backend, and the raw pointer stays
        // usable for adding devices for as long as the form lives.
        auto owned = std::make_unique<lumo::sim::SimulatedDriver>(clock);
        driver = owned.get();
        lumo::backend::DriverBackend backend;
        backend.driver = std::move(owned);
        backend.name = "simulated";
        form.setDriverBackend(std::move(backend));
        // The panel is looked up among the form's children, so a test checks that it was found
        // before using it.
        panel = form.findChild<lumo::capture::CapturePanel*>();
    }
    ~CapturePanelTest() override
    {
        // A recording still on is ended first: Windows cannot remove a file held open.
        if (QAction* recording = action("NahravatItem"); recording && recording->isChecked())
            recording->trigger();
        std::error_code ignored;
        // Errors are ignored so that a failed removal cannot fail the test on teardown.
        fs::remove_all(dir, ignored);
    }

    QAction* action(const char* name) { return form.findChild<QAction*>(name); }
    void tick(int count = 1)
    {
        // The loop stops early once the timer is off, so a receive loop that has stopped is never
        // driven by hand.
        for (int i = 0; i < count && form.Timer1->isActive(); ++i) {
            clock.sleepMs(50);
            form.linkController().Timer1Timer();
        }
    }
    static Lines viewLines(const lumo::log::LogView* view)
    {
        Lines out;
        const auto& doc = view->document();
        // Empty lines are left out so that comparisons don't depend on blank lines in the
        // document.
        for (std::size_t i = 0; i < doc.lineCount(); ++i)
            if (!doc.lineText(i).empty())
                out.emplace_back(doc.lineText(i));
        return out;
    }
    // Receives traffic on the bus for a while.
    void receiveTraffic(lumo::sim::SimulatedConfigurator& device)
    {
        // Six messages, to 0x21 for even i and 0xFE for odd i, then a collision: seven log lines,
        // three of them to 0xFE.
        for (std::uint8_t i = 0; i < 6; ++i) {
            device.pushBusMessage(lumo::sim::buildBusMessage(3, i % 2 ? 0xFE : 0x21, 0x30, 0, {1, i}));
            tick();
        }
        device.injectCollision({1, 2, 3, 4, 5});
        tick(2);
    }

    fs::path dir;
    lumo::base::VirtualClock clock;
    lumo::test::ScriptedPrompter prompter;
    lumo::app::TMainForm form{prompter, clock, {std::filesystem::path(LUMO_SOURCE_DIR) / "data"}};
    lumo::sim::SimulatedDriver* driver = nullptr;
    lumo::capture::CapturePanel* panel = nullptr;
};

// "Nahrávat do souboru…" records what the log shows until it is chosen again; an unplug
// does not end the recording: the file gets the link failure, and the return when the
// configurator is found again.
TEST_F(CapturePanelTest, RecordsWhatArrivesAndSurvivesAnUnplug)
{
    ASSERT_NE(panel, nullptr);
    QAction* record = action("NahravatItem");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isCheckable());
    EXPECT_FALSE(record->isChecked());

    // Cancelled: nothing.
    record->trigger();
    // With no file queued the save dialog is cancelled, and the action stays unchecked.
    EXPECT_FALSE(record->isChecked());
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].what, "save");
    EXPECT_NE(prompter.records[0].text.find("*.lumocap"), std::string::npos);

    // The path is given without an extension, and the file that appears is site.lumocap.
    const fs::path path = dir / "site"; // the extension is added
    prompter.files.push_back(path.string());
    record->trigger();
    EXPECT_TRUE(record->isChecked());
    ASSERT_TRUE(fs::exists(dir / "site.lumocap"));

    auto& device = driver->addDevice(lumo::sim::SimModel::ConfiguratorV2);
    form.PrijimatButton->click();
    ASSERT_TRUE(form.Timer1->isActive());
    receiveTraffic(device);
    const Lines shown = viewLines(form.Vypis);
    // Six messages and the collision line.
    ASSERT_EQ(shown.size(), 7u);

    prompter.clear();
    device.unplug();
    tick(3);
    EXPECT_TRUE(form.Timer1->isActive()) << "looking for the configurator";
    // The unplug shows the driver's error once, while the timer keeps looking for the
    // configurator.
    EXPECT_EQ(prompter.messages(), Lines{"FT_GetStatus - General IO error..."});
    EXPECT_TRUE(record->isChecked());
    const Lines recorded = linesOf(fileText(dir / "site.lumocap"));
    // The header, the seven shown lines, then the loss line and the disconnection status line.
    ASSERT_EQ(recorded.size(), 1u + 7 + 2) << fileText(dir / "site.lumocap");
    EXPECT_EQ(recorded[0].rfind("lumo-capture 1 start=", 0), 0u);
    EXPECT_NE(recorded[7].find(" link Kolize:"), std::string::npos);
    EXPECT_NE(recorded[8].find(" lost FT_GetStatus - General IO error..."), std::string::npos);
    EXPECT_NE(recorded[9].find(" link Spojení s konfigurátorem přerušeno: zařízení odpojeno v "), std::string::npos)
        << recorded[9];

    // Plugged back: found again, and the same recording goes on with the return.
    device.replug();
    // 21 ticks give 1.05 s of virtual time for the configurator to be found again.
    tick(21);
    device.pushBusMessage(lumo::sim::buildBusMessage(3, 0xFE, 0x30, 0, {2, 2}));
    tick();
    record->trigger();
    EXPECT_FALSE(record->isChecked());
    const Lines after = linesOf(fileText(dir / "site.lumocap"));
    // Two more lines: the status line of the return and the new message.
    ASSERT_EQ(after.size(), recorded.size() + 2);
    EXPECT_NE(after[recorded.size()].find(" link Spojení obnoveno po "), std::string::npos);
    EXPECT_NE(after.back().find(" msg "), std::string::npos);
    device.pushBusMessage(lumo::sim::buildBusMessage(3, 0xFE, 0x30, 0, {3, 3}));
    tick();
    // After stopping, further traffic does not make the file grow.
    EXPECT_EQ(linesOf(fileText(dir / "site.lumocap")).size(), recorded.size() + 2) << "stopped";
}

// "Otevřít záznam…" puts a capture into the log as if it arrived now: the lines the live
// log showed, the filter of this moment, time lines when "Časy" is ticked.
TEST_F(CapturePanelTest, OpensACaptureIntoTheLog)
{
    auto& device = driver->addDevice(lumo::sim::SimModel::ConfiguratorV2);
    // The queued file answers the recording's save dialog.
    prompter.files.push_back((dir / "site.lumocap").string());
    action("NahravatItem")->trigger();
    form.PrijimatButton->click();
    receiveTraffic(device);
    const Lines live = viewLines(form.Vypis);
    action("NahravatItem")->trigger();
    // The recording is ended before the receive loop, so the file holds just these seven events.
    form.ZastavitButton->click();

    // The log is cleared and the filter set before opening, so the opened capture alone fills both
    // views under the filter in force now.
    form.SmazatButton->click();
    form.FiltrEdit->setText("Komu=FE");
    form.FiltrCheckBox->setChecked(true);
    prompter.clear();
    prompter.files.push_back((dir / "site.lumocap").string());
    action("OtevritZaznamItem")->trigger();
    ASSERT_EQ(prompter.records.size(), 1u) << prompter.records.back().text;
    EXPECT_EQ(prompter.records[0].what, "open");
    EXPECT_NE(prompter.records[0].text.find("*.lumocap"), std::string::npos);
    EXPECT_EQ(viewLines(form.Vypis), live);
    Lines filtered;
    for (const auto& l : live)
        if (l.find("Komu=FE") != std::string::npos)
            filtered.push_back(l);
    EXPECT_EQ(viewLines(form.Filtred), filtered);
    // These are the three messages to 0xFE from receiveTraffic.
    EXPECT_EQ(filtered.size(), 3u);

    // With "Časy": a time line before each message, at its recorded time.
    form.FiltrCheckBox->setChecked(false);
    form.SmazatButton->click();
    form.CasyCheckBox->setChecked(true);
    prompter.files.push_back((dir / "site.lumocap").string());
    action("OtevritZaznamItem")->trigger();
    const Lines timed = viewLines(form.Vypis);
    // Each of the six messages has a time line before it, and the collision line has none: 13
    // lines.
    ASSERT_EQ(timed.size(), 6u * 2 + 1);
    EXPECT_EQ(timed[0].rfind("t=1.1. 0:00:", 0), 0u) << timed[0];
    EXPECT_EQ(timed[1], live[0]);

    // With "Čas na řádku": each message's recorded time before it, relative to the
    // capture's first message.
    form.CasyCheckBox->setChecked(false);
    form.SmazatButton->click();
    // Index 2 of the per-line time choice gives the "[+h:mm:ss.mmm] " prefix checked below.
    form.CasNaRadkuComboBox->setCurrentIndex(2);
    prompter.files.push_back((dir / "site.lumocap").string());
    action("OtevritZaznamItem")->trigger();
    const Lines columned = viewLines(form.Vypis);
    ASSERT_EQ(columned.size(), live.size());
    EXPECT_EQ(columned[0], "[+0:00:00.000] " + live[0]);
    std::size_t withColumn = 0;
    for (std::size_t i = 0; i < live.size(); ++i) {
        // Lines of no message (a collision) have none.
        const bool column = columned[i].starts_with("[+0:00:0") && columned[i].ends_with("] " + live[i]);
        EXPECT_TRUE(column || columned[i] == live[i]) << columned[i];
        withColumn += column;
    }
    // Only the six messages carry a time prefix, and the collision line is left bare.
    EXPECT_EQ(withColumn, 6u);
}

// A message with a wrong check byte carries its mark in the log when the capture is opened,
// as it did live.
TEST_F(CapturePanelTest, AnOpenedCaptureMarksDamagedMessagesAsTheLiveLogDid)
{
    auto& device = driver->addDevice(lumo::sim::SimModel::ConfiguratorV2);
    prompter.files.push_back((dir / "damaged.lumocap").string());
    action("NahravatItem")->trigger();
    form.PrijimatButton->click();
    auto bad = lumo::sim::buildBusMessage(3, 0x21, 0x30, 0, {1, 1});
    // Flipping every bit of the last byte makes the check byte wrong.
    bad.back() ^= 0xFF;
    device.pushBusMessage(bad);
    tick();
    const Lines live = viewLines(form.Vypis);
    ASSERT_EQ(live.size(), 1u);
    ASSERT_NE(live[0].find("≠"), std::string::npos) << live[0];
    action("NahravatItem")->trigger();
    form.ZastavitButton->click();

    form.SmazatButton->click();
    prompter.clear();
    prompter.files.push_back((dir / "damaged.lumocap").string());
    action("OtevritZaznamItem")->trigger();
    // The opened capture shows the same mark, because the file keeps the bytes as they were
    // received.
    EXPECT_EQ(viewLines(form.Vypis), live);
}

// "Uložit záznam jako pcapng…" writes the capture being recorded, up to this moment,
// with every message as received (a damaged one too) and the collision's status line;
// the box says how much went in.
TEST_F(CapturePanelTest, SavesTheCaptureAsPcapng)
{
    auto& device = driver->addDevice(lumo::sim::SimModel::ConfiguratorV2);
    const std::string capture = (dir / "site.lumocap").string();
    prompter.files.push_back(capture);
    action("NahravatItem")->trigger();
    form.PrijimatButton->click();
    receiveTraffic(device);
    auto bad = lumo::sim::buildBusMessage(3, 0x21, 0x30, 0, {1, 1});
    bad.back() ^= 0xFF;
    device.pushBusMessage(bad);
    tick();

    prompter.clear();
    prompter.files.push_back(capture);
    prompter.files.push_back((dir / "site.pcapng").string());
    action("UlozitPcapngItem")->trigger();
    // Three prompts: the dialog choosing the capture, the save dialog for the pcapng file, and the
    // summary box.
    ASSERT_EQ(prompter.records.size(), 3u);
    EXPECT_EQ(prompter.records[0].what, "open");
    EXPECT_EQ(prompter.records[1].what, "save");
    EXPECT_NE(prompter.records[1].text.find("*.pcapng"), std::string::npos);
    EXPECT_EQ(prompter.records[2].kind, PromptKind::Information);
    // Seven messages, the six plus the damaged one, and one link event, which is the collision's
    // status line.
    EXPECT_NE(prompter.records[2].text.find("uloženo zpráv: 7, událostí spojení: 1"), std::string::npos)
        << prompter.records[2].text;

    std::string error;
    const auto content = lumo::test::readPcapng(fileText(dir / "site.pcapng"), error);
    ASSERT_TRUE(content) << error;
    ASSERT_EQ(content->packets.size(), 8u);
    // The first packet is receiveTraffic's first message, i = 0 to 0x21. The last packet is the
    // damaged message, with its bytes unchanged.
    EXPECT_EQ(content->packets[0].data, lumo::sim::buildBusMessage(3, 0x21, 0x30, 0, {1, 0}));
    EXPECT_EQ(content->packets.back().data, bad);
    EXPECT_TRUE(action("NahravatItem")->isChecked()) << "the recording goes on";

    // Not a capture: said, and no file left behind.
    const fs::path other = dir / "other.txt";
    // A text file without the capture header.
    std::ofstream(other) << "hello\n";
    prompter.clear();
    prompter.files.push_back(other.string());
    prompter.files.push_back((dir / "other.pcapng").string());
    action("UlozitPcapngItem")->trigger();
    ASSERT_EQ(prompter.records.size(), 3u);
    EXPECT_EQ(prompter.records[2].kind, PromptKind::Error);
    // The failed export leaves no pcapng file behind.
    EXPECT_FALSE(fs::exists(dir / "other.pcapng"));
}

// The disk fills up (here: the file size limit): the recording stops and says why, the
// log goes on.
TEST_F(CapturePanelTest, AWriteErrorStopsTheRecordingWithABox)
{
    // Asked before the recording starts: a test skipped with the file open could not
    // remove its folder on Windows.
    if (!lumo::test::FileSizeLimit(1 << 20).active())
        GTEST_SKIP() << "no file size limit on this system";
    // The probe has already run, so a skip never happens while the recording file is open.
    auto& device = driver->addDevice(lumo::sim::SimModel::ConfiguratorV2);
    prompter.files.push_back((dir / "full.lumocap").string());
    action("NahravatItem")->trigger();
    ASSERT_TRUE(action("NahravatItem")->isChecked());
    form.PrijimatButton->click();
    prompter.clear();

    {
        // 60 bytes leave room for little more than the header, so the next write fails while the
        // limit holds.
        lumo::test::FileSizeLimit limit(60);
        ASSERT_TRUE(limit.active());
        receiveTraffic(device);
        // A full second passes, so the buffered events are due for writing.
        clock.sleepMs(1000);
        // The check is called directly, so the failure is found inside the limit's scope, before
        // the limit is lifted.
        panel->watchRecording();
    }

    EXPECT_FALSE(action("NahravatItem")->isChecked());
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.records[0].kind, PromptKind::Error);
    EXPECT_NE(prompter.messages()[0].find("Nahrávání bylo zastaveno"), std::string::npos) << prompter.messages()[0];
    // The log kept all seven lines, and it goes on taking traffic after the recording stopped.
    EXPECT_EQ(viewLines(form.Vypis).size(), 7u);
    device.pushBusMessage(lumo::sim::buildBusMessage(3, 0xFE, 0x30, 0, {2, 2}));
    tick();
    EXPECT_EQ(viewLines(form.Vypis).size(), 8u);
}

TEST_F(CapturePanelTest, SaysWhatItCouldNotShow)
{
    const fs::path path = dir / "x.lumocap";
    std::string big = "lumo-capture 1 start=1.000000\n";
    // Ten messages at seconds 2 to 11, each with its index in the payload.
    for (int i = 0; i < 10; ++i)
        big += std::to_string(2 + i) + ".000000 msg 03 FE 30 08 00 01 0" + std::to_string(i) + " 00\n";
    struct Case {
        std::string content;
        PromptKind kind;
        std::string part;
        std::size_t lines;
    } cases[] = {
        {big, PromptKind::Information, "Záznam má 10 událostí, výpis jich pojme 4; načteno je posledních 4.", 4},
        {"lumo-capture 1 start=1.000000\n2.000000 link Reset\nxx\n", PromptKind::Warning, "řádek 3:", 1},
        {"lumo-capture 1 start=1.000000\n2.000000 link Reset\n2.5", PromptKind::Information, "neúplný", 1},
        {"01 FE 01 0B 00 03 10 00 01 7F 9E\n", PromptKind::Error, "není záznam provozu", 0},
    };
    // An opened capture is held to four events, so the ten-message file keeps only its last four.
    panel->setOpenCapacity(4);
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        form.SmazatButton->click();
        prompter.clear();
        prompter.files.push_back(path.string());
        action("OtevritZaznamItem")->trigger();
        // Each case gives two prompts: the open dialog and the box that reports on the case.
        ASSERT_EQ(prompter.records.size(), 2u) << c.part;
        EXPECT_EQ(prompter.records[1].kind, c.kind) << c.part;
        EXPECT_NE(prompter.records[1].text.find(c.part), std::string::npos) << prompter.records[1].text;
        // The line count shows how much was loaded despite the problem: four of the ten messages,
        // the Reset line before the bad or cut line, and nothing from a file without a header.
        EXPECT_EQ(viewLines(form.Vypis).size(), c.lines) << c.part;
    }
    prompter.clear();
    // A file that does not exist is reported as one that cannot be opened.
    prompter.files.push_back((dir / "none.lumocap").string());
    action("OtevritZaznamItem")->trigger();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_NE(prompter.messages()[0].find("nelze otevřít"), std::string::npos);
}

} // namespace

// A long session: the log keeps its ceiling, and a ring records everything received;
// the note of dropped lines says where they are. Turning the ring off stops it.
TEST_F(CapturePanelTest, ALongSessionKeepsTheCeilingAndRecordsIntoTheRing)
{
    // The log starts at its default ceiling, and applyLimits lowers it to 64.
    EXPECT_EQ(form.Vypis->document().maxLines(), lumo::log::LogDocument::kDefaultMaxLines);
    const fs::path folder = dir / "kruh";
    lumo::capture::SessionLimits limits;
    limits.maxLines = 64;
    limits.ringOn = true;
    limits.ring.folder = folder.string();
    limits.ring.name = "dilna";
    // Two files of 300 bytes are small enough that the traffic below rotates through them many
    // times.
    limits.ring.fileBytes = 300;
    limits.ring.fileCount = 2;
    // Applying limits with the ring on starts ring recording at once.
    panel->applyLimits(limits);
    QAction* record = action("NahravatItem");
    EXPECT_TRUE(record->isChecked());
    EXPECT_FALSE(record->isEnabled()) << "the ring records";

    auto& device = driver->addDevice(lumo::sim::SimModel::ConfiguratorV2);
    form.PrijimatButton->click();
    // Twelve rounds of seven lines make 84 lines, more than the ceiling of 64, so older lines are
    // dropped.
    for (int i = 0; i < 12; ++i)
        receiveTraffic(device);
    const auto& doc = form.Vypis->document();
    ASSERT_GT(doc.droppedLines(), 0u);
    EXPECT_LE(doc.lineCount(), 64u);
    // The note at the top of the log gives the number of dropped lines and names the ring files
    // that still hold them.
    EXPECT_EQ(doc.lineText(0), lumo::log::LogDocument::droppedNote(
                                   doc.droppedLines(), "v záznamech dilna-*.lumocap ve složce " + folder.string()));
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        files.push_back(e.path());
    // Only the two newest ring files remain.
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files)
        EXPECT_EQ(fileText(f).rfind("lumo-capture 1 start=", 0), 0u) << f;
    EXPECT_EQ(prompter.messages(), Lines{});
    // Screenshots are taken only when this variable is set. Otherwise the window is never shown.
    if (const char* grabDir = std::getenv("LUMO_GRAB_DIR")) {
        form.resize(900, 600);
        form.show();
        form.Vypis->setCaret({});
        QApplication::processEvents();
        form.grab().save(QDir(grabDir).filePath("vypustene-radky.png"));
    }

    limits.ringOn = false;
    panel->applyLimits(limits);
    // With the ring off, recording stops and the action can be used again.
    EXPECT_FALSE(record->isChecked());
    EXPECT_TRUE(record->isEnabled());
    // The newest ring file as it is before more traffic; it must not change afterwards.
    const std::string last = fileText(panel->recorder().ringFiles().back());
    receiveTraffic(device);
    EXPECT_EQ(fileText(panel->recorder().ringFiles().back()), last) << "stopped";
}

// The limits are remembered: read when the settings are taken, stored when the window
// is accepted; a ring without a folder is refused.
TEST_F(CapturePanelTest, SessionLimitsAreRememberedAndARingNeedsAFolder)
{
    lumo::base::MemorySettings settings;
    settings.setValue("log/maxLines", "250000");
    // useSettings reads the stored ceiling and applies it to both the log and the filtered view.
    panel->useSettings(settings);
    EXPECT_EQ(form.Vypis->document().maxLines(), 250000u);
    EXPECT_EQ(form.Filtred->document().maxLines(), 250000u);

    // Result 1 accepts the limits window unchanged, so accepting stores what was read.
    prompter.modalResults.push_back(1); // accepted as shown
    action("OmezeniVypisuItem")->trigger();
    const auto again = lumo::capture::readSessionLimits(settings);
    EXPECT_EQ(again.maxLines, 250000u);
    EXPECT_FALSE(again.ringOn);
    // The ring was never set, so its defaults come back: the ring is off and the file size is the
    // default in bytes.
    EXPECT_EQ(again.ring.fileBytes, lumo::capture::CaptureRing::kDefaultFileMegabytes * 1'000'000);

    lumo::capture::SessionLimits noFolder;
    noFolder.ringOn = true;
    // A ring with no folder is refused: the limits keep the ring off, no recording starts and a
    // box says why.
    panel->applyLimits(noFolder);
    EXPECT_FALSE(panel->limits().ringOn);
    EXPECT_FALSE(panel->recorder().recording());
    EXPECT_EQ(prompter.messages(), Lines{"Kruhový záznam potřebuje složku."});
}

// The window's controls give the limits they show; grabbed with LUMO_GRAB_DIR set.
TEST(SessionLimitsDialog, ShowsAndGivesTheLimits)
{
    lumo::capture::SessionLimits in;
    in.maxLines = 2'500'000;
    in.ringOn = true;
    in.ring.folder = "/srv/lumo";
    in.ring.fileBytes = 50'000'000;
    in.ring.fileCount = 20;
    lumo::capture::SessionLimitsDialog d(in);
    auto out = d.limits();
    EXPECT_EQ(out.maxLines, 2'500'000u);
    EXPECT_TRUE(out.ringOn);
    EXPECT_EQ(out.ring.folder, "/srv/lumo");
    // No name was given, so the window supplies zaznam.
    EXPECT_EQ(out.ring.name, "zaznam");
    EXPECT_EQ(out.ring.fileBytes, 50'000'000u);
    EXPECT_EQ(out.ring.fileCount, 20u);
    const QString summary = d.souhrnLabel->text();
    // The summary shows the first file's name and the total: 20 files of 50 MB is about 1 000 MB,
    // with a no-break space as the thousands separator.
    EXPECT_TRUE(summary.contains("zaznam-00001-") && summary.contains(QString::fromUtf8("asi 1\u00A0000 MB")))
        << summary.toStdString();

    d.omezitCheckBox->setChecked(false);
    d.kruhGroup->setChecked(false);
    out = d.limits();
    // With the ceiling unchecked, maxLines is 0.
    EXPECT_EQ(out.maxLines, 0u);
    EXPECT_FALSE(out.ringOn);

    // Both parts are switched on again before grabbing, so the picture shows all the controls.
    if (const char* grabDir = std::getenv("LUMO_GRAB_DIR")) {
        d.omezitCheckBox->setChecked(true);
        d.kruhGroup->setChecked(true);
        d.adjustSize();
        d.grab().save(QDir(grabDir).filePath("omezeni-vypisu.png"));
    }
}
