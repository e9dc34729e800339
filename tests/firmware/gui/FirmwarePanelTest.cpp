#include "firmware/HexFixtures.h"

#include "app/gui/TMainForm.h"
#include "backend/DriverBackend.h"
#include "base/Clock.h"
#include "controls/TGauge.h"
#include "firmware/gui/FirmwarePanel.h"
#include "firmware/gui/TProgressForm.h"
#include "firmware/gui/WindowProgress.h"
#include "link/ConfiguratorLink.h"
#include "link/HostProtocol.h"
#include "link/gui/LinkController.h"
#include "sim/SimulatedConfigurator.h"
#include "sim/SimulatedDriver.h"
#include "support/ScriptedPrompter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace lumo::test {
namespace {

using firmware::TProgressForm;

TEST(TProgressForm, ControlsAndStop)
{
    TProgressForm form;
    EXPECT_EQ(form.windowTitle(), "Pracuji");
    EXPECT_EQ(form.size(), QSize(380, 88));
    struct Gauge {
        controls::TGauge* gauge;
        const char* name;
        QRect bounds;
        controls::TColor fore;
        bool text;
    };
    for (const Gauge& g : {Gauge{form.Gauge1, "Gauge1", {8, 16, 361, 25}, 0x00FF00, true},
                           Gauge{form.Gauge2, "Gauge2", {8, 48, 81, 9}, 0xFF0000, false}}) {
        SCOPED_TRACE(g.name);
        ASSERT_EQ(form.findChild<controls::TGauge*>(g.name), g.gauge);
        EXPECT_EQ(g.gauge->geometry(), g.bounds);
        EXPECT_EQ(g.gauge->Color(), 0u);
        EXPECT_EQ(g.gauge->ForeColor(), g.fore);
        EXPECT_EQ(g.gauge->BackColor(), 14465535u);
        EXPECT_EQ(g.gauge->MinValue(), 0);
        EXPECT_EQ(g.gauge->MaxValue(), 255);
        EXPECT_EQ(g.gauge->Progress(), 0);
        EXPECT_EQ(g.gauge->TextVisible(), g.text);
    }
    ASSERT_EQ(form.findChild<QPushButton*>("BitBtn1"), form.BitBtn1);
    EXPECT_EQ(form.BitBtn1->text(), "Stop");
    EXPECT_EQ(form.BitBtn1->geometry(), QRect(136, 48, 96, 32));
    EXPECT_FALSE(form.BitBtn1->icon().isNull());

    form.show();
    form.BitBtn1->click();
    EXPECT_FALSE(form.isVisible());
}

// The main window with a simulated configurator on a virtual clock and the program's
// progress window.
class FirmwareWindowTest : public ::testing::Test {
protected:
    FirmwareWindowTest()
    {
        app::OtherWindows windows;
        windows.progressForm = progress;
        form.setOtherWindows(windows);
        auto owned = std::make_unique<sim::SimulatedDriver>(clock);
        device = &owned->addDevice();
        backend::DriverBackend backend;
        backend.driver = std::move(owned);
        backend.name = "simulated";
        form.setDriverBackend(std::move(backend));
        form.ProhledatButton->click();
        prompter.clear();
        device->clearRecords();
        hex = objcopyHex(dir, "fw", image, 0x0400);
    }

    // Runs `action` once, the first time Gauge1 is painted showing `blocks` or more.
    void whenGaugeShows(int blocks, std::function<void()> action)
    {
        m_hook = std::make_unique<PaintHook>(progress->Gauge1, blocks, std::move(action));
    }

    base::VirtualClock clock;
    ScriptedPrompter prompter;
    app::TMainForm form{prompter, clock, {std::filesystem::path(LUMO_SOURCE_DIR) / "data"}};
    TProgressForm* progress = new TProgressForm(&form);
    sim::SimulatedConfigurator* device = nullptr;
    TempDir dir;
    const Bytes image = patternBytes(2000);
    std::string hex;

private:
    class PaintHook final : public QObject {
    public:
        PaintHook(controls::TGauge* gauge, int blocks, std::function<void()> action)
            : m_gauge(gauge), m_blocks(blocks), m_action(std::move(action))
        {
            gauge->installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && m_action && m_gauge->Progress() >= m_blocks)
                std::exchange(m_action, nullptr)();
            return false;
        }

    private:
        controls::TGauge* m_gauge;
        int m_blocks;
        std::function<void()> m_action;
    };
    std::unique_ptr<PaintHook> m_hook;
};

TEST_F(FirmwareWindowTest, NahratFirmwareUpdatesTheDeviceAndIdentifiesItAgain)
{
    form.PrijimatButton->click();
    ASSERT_TRUE(form.Timer1->isActive());
    form.FirmwareLabel->clear();
    int shownBlocks = 0;
    whenGaugeShows(1, [&] { shownBlocks = progress->Gauge1->MaxValue(); });
    prompter.files.push_back(hex);
    form.MenuItem7->trigger();

    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Firmware update proveden"});
    EXPECT_EQ(prompter.records.back().kind, base::PromptKind::Information);
    Bytes expected(65536, 0xFF);
    std::copy(image.begin(), image.end(), expected.begin() + 0x400);
    EXPECT_EQ(device->bootloader().memory(), expected);
    EXPECT_EQ(shownBlocks, 32) << "the gauge was painted during the update";
    EXPECT_EQ(progress->Gauge1->Progress(), 32);
    EXPECT_TRUE(progress->Gauge2->isHidden());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(form.Timer1->isActive()) << "receiving stays off";
    EXPECT_EQ(form.FirmwareLabel->text(), "Firmware: 13.4.2021");
    EXPECT_FALSE(form.firmwarePanel().running());
}

// The gauge moves at most every WindowProgress::kGaugeStepMs of the update's clock (a
// repaint after every block slowed the update down), and always to the last block.
TEST_F(FirmwareWindowTest, GaugeMovesAtItsPaceAndEndsOnTheLastBlock)
{
    struct Moves final : QObject {
        Moves(controls::TGauge* gauge, base::Clock& clock) : gauge(gauge), clock(clock)
        {
            gauge->installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && (shown.empty() || shown.back().second != gauge->Progress()))
                shown.emplace_back(clock.tickMs(), gauge->Progress());
            return false;
        }
        controls::TGauge* gauge;
        base::Clock& clock;
        std::vector<std::pair<std::int64_t, int>> shown; // (ms, blocks) of each new value painted
    } moves(progress->Gauge1, clock);
    device->setLineRate(57600); // each block takes its time on the line: about 11 ms
    prompter.files.push_back(hex);
    form.MenuItem7->trigger();
    ASSERT_EQ(prompter.messages(), std::vector<std::string>{"Firmware update proveden"});
    ASSERT_GE(moves.shown.size(), 4u) << "the gauge moved during the update";
    EXPECT_EQ(moves.shown.back().second, 32);
    for (std::size_t i = 2; i + 1 < moves.shown.size(); ++i)
        EXPECT_GE(moves.shown[i].first - moves.shown[i - 1].first, firmware::WindowProgress::kGaugeStepMs)
            << "move " << i << " to " << moves.shown[i].second;
}

// The configurator's application takes its time to start after an update; whatever the
// time, the label that follows "Firmware update proveden" names the firmware (identifying
// at once raced with the restart and read "Firmware: nezjištěno" now and then).
TEST_F(FirmwareWindowTest, FirmwareLabelIsRightAfterTwentyUpdatesInARow)
{
    for (int update = 0; update < 20; ++update) {
        SCOPED_TRACE("update " + std::to_string(update + 1));
        device->setRestartMs(20 * update);
        form.FirmwareLabel->clear();
        prompter.clear();
        prompter.files.push_back(hex);
        form.MenuItem7->trigger();
        EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Firmware update proveden"});
        EXPECT_EQ(form.FirmwareLabel->text(), "Firmware: 13.4.2021");
    }
}

TEST_F(FirmwareWindowTest, StopEndsAfterTheBlockInProgress)
{
    // Pressed as soon as the gauge shows five blocks or more, while the next one is on
    // its way: the click is delivered at the next chance the update gives the window, the
    // block in progress is finished, and the gauge ends on the blocks written.
    int shown = 0;
    whenGaugeShows(5, [&] {
        shown = progress->Gauge1->Progress();
        QMetaObject::invokeMethod(progress->BitBtn1, &QPushButton::click, Qt::QueuedConnection);
    });
    device->setLineRate(57600); // the gauge moves several times during the 32 blocks
    prompter.files.push_back(hex);
    form.MenuItem7->trigger();
    EXPECT_EQ(prompter.messages(),
              std::vector<std::string>{
                  "Firmware update přerušen\r\nZařízení nebude fungovat dokud se nenahraje firmware."});
    EXPECT_EQ(prompter.records.back().buttons, base::PromptButtons::Abort);
    ASSERT_GE(shown, 5);
    EXPECT_LT(shown, 32) << "the gauge moved during the update";
    EXPECT_EQ(device->bootloader().blocksWritten(), shown + 1);
    EXPECT_EQ(progress->Gauge1->Progress(), shown + 1);
    EXPECT_TRUE(device->bootloader().active());
}

TEST_F(FirmwareWindowTest, StopBeforeTheEraseLeavesTheDeviceAsItWas)
{
    // Pressed as soon as the window shows, while the update still waits before waking
    // the bootloader.
    whenGaugeShows(0, [&] { QMetaObject::invokeMethod(progress->BitBtn1, &QPushButton::click, Qt::QueuedConnection); });
    prompter.files.push_back(hex);
    form.MenuItem7->trigger();
    EXPECT_EQ(prompter.messages(),
              std::vector<std::string>{
                  "Firmware update přerušen před smazáním paměti\r\nFirmware zařízení zůstal beze změny."});
    EXPECT_EQ(device->bootloader().blocksWritten(), 0);
    EXPECT_FALSE(device->bootloader().active());
    EXPECT_FALSE(progress->isVisible());
}

void click(QPushButton* button)
{
    const QPointF centre(button->width() / 2.0, button->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &e);
    }
}

// While the dialogue runs, clicks and closing reach none of the windows that were there:
// "Přijímat" would start Timer1, whose reads would take the bootloader's replies, and
// closing the main window would close the link. A window that opens meanwhile (a box of
// the link) takes its clicks. Afterwards the main window is usable again.
TEST_F(FirmwareWindowTest, OtherWindowsTakeNoInputDuringTheUpdate)
{
    bool closed = true;
    int boxClicks = 0;
    whenGaugeShows(3, [&] {
        click(form.PrijimatButton);
        QCloseEvent close;
        QApplication::sendEvent(&form, &close);
        closed = close.isAccepted();
        form.MenuItem7->trigger(); // a second update while one runs
        QPushButton box(QStringLiteral("OK"));
        QObject::connect(&box, &QPushButton::clicked, [&] { ++boxClicks; });
        box.show();
        click(&box);
    });
    prompter.files.push_back(hex);
    form.MenuItem7->trigger();
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Firmware update proveden"});
    EXPECT_FALSE(closed);
    EXPECT_EQ(boxClicks, 1);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(device->bootloader().updatesCompleted(), 1);

    form.PrijimatButton->click();
    EXPECT_TRUE(form.Timer1->isActive());
}

TEST_F(FirmwareWindowTest, UnreadableFileIsReportedInABox)
{
    prompter.files.push_back(dir.file("missing.hex"));
    form.MenuItem7->trigger();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_NE(prompter.messages()[0].find("missing.hex"), std::string::npos);
    EXPECT_TRUE(device->hostBytes().empty());
}

} // namespace
} // namespace lumo::test
