#include "firmware/gui/FirmwarePanel.h"

#include "base/FileError.h"
#include "base/Prompter.h"
#include "controls/TGauge.h"
#include "firmware/FirmwareCommand.h"
#include "firmware/UpdateProgress.h"
#include "firmware/gui/TProgressForm.h"
#include "link/ConfiguratorLink.h"
#include "link/Discovery.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <optional>

namespace lumo::firmware {

namespace {

// Swallows the user's input to everything but the progress window while installed.
class InputGate final : public QObject {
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

} // namespace

// The update's progress in TProgressForm. Pending events are let through on every report:
// that repaints the windows and delivers "Stop".
class WindowProgress final : public UpdateProgress {
public:
    explicit WindowProgress(TProgressForm& form) : m_form(form) {}

    void begin(int blocks) override
    {
        m_form.Gauge2->hide();
        m_form.Gauge1->setProgress(0);
        m_form.Gauge1->setMaxValue(blocks);
        m_gate.emplace(m_form);
        m_form.show();
        m_form.raise();
        letEventsThrough();
    }
    void blockWritten(int done) override
    {
        m_form.Gauge1->setProgress(done);
        letEventsThrough();
    }
    void idle() override { letEventsThrough(); }
    bool stillWanted() override { return m_form.isVisible(); }
    void end() override
    {
        m_form.hide();
        m_gate.reset();
    }

private:
    static void letEventsThrough() { QCoreApplication::processEvents(); }
    TProgressForm& m_form;
    // From the window's showing to its hiding: the boxes before and after stay usable.
    std::optional<InputGate> m_gate;
};

FirmwarePanel::FirmwarePanel(QAction* menuItem7, std::function<FirmwareConnection()> connection,
                             QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)), m_dialogParent(dialogParent)
{
    if (menuItem7)
        connect(menuItem7, &QAction::triggered, this, &FirmwarePanel::MenuItem7Click);
}

FirmwarePanel::~FirmwarePanel() = default;

TProgressForm* FirmwarePanel::progressForm() const { return m_form; }

void FirmwarePanel::MenuItem7Click()
{
    if (m_running)
        return;
    const FirmwareConnection c = m_connection();
    if (!c.discovery || !c.timer)
        return;
    if (c.progressForm)
        m_form = c.progressForm;
    else if (!m_form)
        m_form = new TProgressForm(m_dialogParent);

    m_running = true;
    WindowProgress progress(*m_form);
    FirmwareCommand command(progress);
    try {
        command.MenuItem7Click(*c.discovery, *c.timer);
    } catch (const base::FileError& e) {
        // Raised while reading the file, before anything was sent or shown.
        c.discovery->link().prompter().message(base::PromptKind::Error, e.what(), base::PromptButtons::Ok);
    }
    m_running = false;
}

} // namespace lumo::firmware
