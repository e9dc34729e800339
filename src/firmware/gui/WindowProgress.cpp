#include "firmware/gui/WindowProgress.h"

#include "controls/TGauge.h"
#include "firmware/gui/TProgressForm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace lumo::firmware {

// Swallows the user's input to everything but the progress window while installed.
class WindowProgress::InputGate final : public QObject {
public:
    explicit InputGate(TProgressForm& form) : m_form(form) { QCoreApplication::instance()->installEventFilter(this); }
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
        case QEvent::ContextMenu:
        case QEvent::Close:
            break;
        case QEvent::Shortcut: // sent to actions and shortcuts, none of them the form's
            return true;
        default:
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget == &m_form || m_form.isAncestorOf(widget))
            return false;
        event->ignore(); // a refused close
        return true;
    }

private:
    TProgressForm& m_form;
};

WindowProgress::WindowProgress(TProgressForm& form) : m_form(form) {}

WindowProgress::~WindowProgress() = default;

void WindowProgress::begin(int blocks)
{
    m_form.Gauge2->hide();
    m_form.Gauge1->setProgress(0);
    m_form.Gauge1->setMaxValue(blocks);
    m_gate = std::make_unique<InputGate>(m_form);
    m_form.show();
    m_form.raise();
    QCoreApplication::processEvents();
}

void WindowProgress::blockWritten(int done)
{
    m_form.Gauge1->setProgress(done);
    QCoreApplication::processEvents();
}

void WindowProgress::idle() { QCoreApplication::processEvents(); }

bool WindowProgress::stillWanted() { return m_form.isVisible(); }

void WindowProgress::end()
{
    m_form.hide();
    m_gate.reset();
}

} // namespace lumo::firmware
