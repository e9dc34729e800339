#include "firmware/gui/WindowProgress.h"

#include "base/Clock.h"
#include "controls/TGauge.h"
#include "firmware/gui/TProgressForm.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QSet>
#include <QShortcut>
#include <QWidget>

namespace lumo::firmware {

// Swallows the user's input to the windows that were there when the update began (the
// main window and the program's other windows), except the progress window. Windows that
// open meanwhile, such as an error box of the link, take their input as usual.
class WindowProgress::InputGate final : public QObject {
public:
    explicit InputGate(TProgressForm& form)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &form)
                m_blocked.insert(w);
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputGate() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        QWidget* widget = qobject_cast<QWidget*>(watched);
        if (auto* shortcut = qobject_cast<QShortcut*>(watched))
            widget = qobject_cast<QWidget*>(shortcut->parent());
        if (!widget) {
            // A menu action's shortcut: the menus belong to the main window.
            return event->type() == QEvent::Shortcut && qobject_cast<QAction*>(watched);
        }
        if (!m_blocked.contains(widget->window()))
            return false;
        event->ignore(); // a refused close
        return true;
    }

private:
    QSet<QWidget*> m_blocked;
};

WindowProgress::WindowProgress(TProgressForm& form, base::Clock& clock) : m_form(form), m_clock(clock) {}

WindowProgress::~WindowProgress() = default;

void WindowProgress::begin(int blocks)
{
    m_blocks = blocks;
    m_done = 0;
    m_movedMs = m_clock.tickMs();
    m_form.Gauge2->hide();
    m_form.Gauge1->setProgress(0);
    m_form.Gauge1->setMaxValue(blocks);
    m_gate = std::make_unique<InputGate>(m_form);
    m_form.show();
    m_form.raise();
    QCoreApplication::processEvents();
}

void WindowProgress::moveGauge(bool now)
{
    if (m_form.Gauge1->Progress() == m_done)
        return;
    const std::int64_t ms = m_clock.tickMs();
    if (!now && ms - m_movedMs < kGaugeStepMs)
        return;
    m_form.Gauge1->setProgress(m_done);
    m_movedMs = ms;
}

void WindowProgress::blockWritten(int done)
{
    m_done = done;
    moveGauge(done >= m_blocks);
    QCoreApplication::processEvents();
}

void WindowProgress::idle()
{
    moveGauge(false);
    QCoreApplication::processEvents();
}

bool WindowProgress::stillWanted() { return m_form.isVisible(); }

void WindowProgress::end()
{
    moveGauge(true);
    m_form.hide();
    m_gate.reset();
}

} // namespace lumo::firmware
