// The window under a bus that never falls silent: receiving hands the event loop its
// turn between short passes, so the log paints and the buttons work while the flood
// goes on.
#include "sim/SimulatedConfigurator.h"
#include "sim/SimulatedDriver.h"

#include "base/Clock.h"
#include "base/NameTables.h"
#include "link/ConfiguratorLink.h"
#include "link/HostProtocol.h"
#include "link/ReceiveLog.h"
#include "link/ReceiveTimer.h"
#include "link/gui/LinkController.h"
#include "link/gui/QtReceiveTimer.h"
#include "log/LogWriter.h"
#include "log/gui/LogView.h"
#include "support/Babbler.h"
#include "support/ScriptedPrompter.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace lumo::test {
namespace {

// The traffic log of the window: messages go to a shown log view; a hook sees each one.
class ViewLog final : public link::ReceiveLog {
public:
    ViewLog(log::LogWriter& writer, log::LogView& view) : m_writer(writer), m_view(view) {}
    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override
    {
        m_writer.LogBusMessage(bytes, count, hwDelta);
        ++messages;
        if (onMessage)
            onMessage();
    }
    void AppendLogLine(std::string_view text) override { m_writer.AppendLogLine(text); }
    void ScrollToEnd() override { m_view.moveCaretToEnd(); }

    long messages = 0;
    std::function<void()> onMessage;

private:
    log::LogWriter& m_writer;
    log::LogView& m_view;
};

// Paints of a widget, with the number of messages logged when each came.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(const long& messages) : m_messages(messages) {}
    std::vector<long> atMessages;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            atMessages.push_back(m_messages);
        return false;
    }

private:
    const long& m_messages;
};

TEST(ReceiveFlood, WindowPaintsAndTakesClicksWhileTheBusFloods)
{
    base::VirtualClock clock;
    auto owned = std::make_unique<sim::SimulatedDriver>(clock);
    sim::SimulatedDriver& driver = *owned;
    sim::SimulatedConfigurator& device = driver.addDevice();
    device.setRecording(false);
    driver.setRecording(false);
    // A minute of a message every 2 ms, from shortly after receiving starts.
    auto& babbler = static_cast<Babbler&>(device.addDevice(std::make_unique<Babbler>(500, 60'500)));

    QWidget window;
    QPushButton prijimat("Přijímat", &window), zastavit("Zastavit", &window);
    QComboBox list(&window);
    QLabel firmware(&window);
    QRadioButton debug(&window), config(&window);
    QButtonGroup mode;
    mode.addButton(&debug, 0);
    mode.addButton(&config, 1);
    debug.setChecked(true);
    QLineEdit id(&window);
    QTimer timer1;
    timer1.setInterval(link::kReceiveTickMs);
    // Virtual time moves on by the timer's interval at every tick (none for a
    // continuation), ahead of the receive pass that the controller runs.
    QObject::connect(&timer1, &QTimer::timeout, [&] { clock.sleepMs(timer1.interval()); });

    base::NameTables tables;
    log::LogWriter writer(clock, tables);
    log::LogView view;
    // Virtual time runs far ahead of the wall clock here: a view painting at most once
    // a frame of real time would show no gaps between passes.
    view.setFrameInterval(0);
    view.resize(600, 300);
    view.show();
    writer.setLogSink(&view);
    ViewLog log(writer, view);
    PaintCounter paints(log.messages);
    view.viewport()->installEventFilter(&paints);

    link::LinkWidgets w;
    w.prijimatButton = &prijimat;
    w.zastavitButton = &zastavit;
    w.seznamZarizeni = &list;
    w.firmwareLabel = &firmware;
    w.radioGroup1 = &mode;
    w.idEdit = &id;
    link::QtReceiveTimer receiveTimer(&timer1);
    w.timer1 = &receiveTimer;
    ScriptedPrompter prompter;
    link::LinkController controller(
        w, [&owned] { return std::move(owned); }, prompter, clock, log, nullptr, &window);

    prijimat.click();
    ASSERT_TRUE(timer1.isActive());
    // "Zastavit" is clicked as soon as the event loop takes clicks again after the
    // 300th message.
    log.onMessage = [&] {
        if (log.messages == 300)
            QTimer::singleShot(0, &zastavit, &QPushButton::click);
    };
    QElapsedTimer wall;
    wall.start();
    while (timer1.isActive() && wall.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    EXPECT_FALSE(timer1.isActive());
    EXPECT_TRUE(link::LinkIsOpen(controller.link()));
    EXPECT_TRUE(prompter.records.empty());
    // The click came within a pass or two of its message, long before the flood ended.
    EXPECT_GE(log.messages, 300);
    EXPECT_LT(log.messages, 400);
    EXPECT_GT(babbler.sent, 0);
    // The log was painted again and again while the messages came in.
    long paintedWhileFlooding = 0;
    for (std::size_t i = 0; i < paints.atMessages.size(); ++i)
        paintedWhileFlooding += paints.atMessages[i] > 0 && paints.atMessages[i] < 300 &&
                                (i == 0 || paints.atMessages[i] != paints.atMessages[i - 1]);
    EXPECT_GE(paintedWhileFlooding, 3);
}

} // namespace
} // namespace lumo::test
