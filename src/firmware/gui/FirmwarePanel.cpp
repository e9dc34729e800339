/*
 * Connects the menu action to MenuItem7Click, which asks for the connection only when clicked,
 * picks a progress window and runs FirmwareCommand with a WindowProgress over it on this thread.
 * m_running is the only guard against a second run, and a FileError from reading the file becomes
 * an error message.
 */
#include "firmware/gui/FirmwarePanel.h"

#include "base/FileError.h"
#include "base/Prompter.h"
#include "firmware/FirmwareCommand.h"
#include "firmware/gui/TProgressForm.h"
#include "firmware/gui/WindowProgress.h"
#include "link/ConfiguratorLink.h"
#include "link/Discovery.h"

#include <QAction>

namespace lumo::firmware {

FirmwarePanel::FirmwarePanel(const FirmwareWidgets& widgets, std::function<FirmwareConnection()> connection,
                             QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_w(widgets), m_connection(std::move(connection)), m_dialogParent(dialogParent)
{
    if (m_w.menuItem7)
        connect(m_w.menuItem7, &QAction::triggered, this, &FirmwarePanel::MenuItem7Click);
}

FirmwarePanel::~FirmwarePanel() = default;

TProgressForm* FirmwarePanel::progressForm() const { return m_form; }

void FirmwarePanel::MenuItem7Click()
{
    // The update lets pending events through while it runs, so the menu can fire again inside the
    // first run; m_running turns that call away.
    if (m_running)
        return;
    const FirmwareConnection c = m_connection();
    if (!c.discovery || !c.timer)
        return;
    // A form given by the connection wins; otherwise the panel's own is made once and reused.
    // m_form is a QPointer, so a form already destroyed reads as null and a new one is made.
    if (c.progressForm)
        m_form = c.progressForm;
    else if (!m_form)
        m_form = new TProgressForm(m_dialogParent);

    m_running = true;
    WindowProgress progress(*m_form, c.discovery->link().clock());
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
