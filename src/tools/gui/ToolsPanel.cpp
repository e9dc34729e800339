/*
 * Connects the main window's three tool menu entries to their handlers. The translator and the
 * float reading take the text selected in the log panel's shown view. The two tool windows come
 * from the sources set by setWindows or setWindowSources, which are called each time an entry is
 * chosen. A null result makes the entry do nothing.
 */
#include "tools/gui/ToolsPanel.h"

#include "base/Prompter.h"
#include "log/gui/LogPanel.h"
#include "log/gui/LogView.h"
#include "tools/BytesToFloat.h"
#include "tools/gui/TEncryptForm.h"
#include "tools/gui/THexDecForm.h"

#include <QAction>
#include <QLineEdit>

namespace lumo::tools {

namespace {

// show() on a window that is already open leaves it where it is; raise and activateWindow bring it
// forward and give it focus.
void showInFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

ToolsPanel::ToolsPanel(const ToolsPanelWidgets& widgets, base::Prompter& prompter, log::LogPanel& logPanel,
                       QObject* parent)
    : QObject(parent), m_w(widgets), m_prompter(prompter), m_logPanel(logPanel)
{
    // Entries left null in the widgets are skipped, so a missing action is allowed.
    if (m_w.menuItem10)
        connect(m_w.menuItem10, &QAction::triggered, this, [this] { MenuItem10Click(); });
    if (m_w.bytyNaDouble)
        connect(m_w.bytyNaDouble, &QAction::triggered, this, [this] { BytyNaDoubleClick(); });
    if (m_w.sifrovaniItem)
        connect(m_w.sifrovaniItem, &QAction::triggered, this, [this] { SifrovaniItemClick(); });
}

void ToolsPanel::setWindows(THexDecForm* hexDecForm, TEncryptForm* encryptForm)
{
    // Fixed pointers wrapped as sources that always return them.
    setWindowSources([hexDecForm] { return hexDecForm; }, [encryptForm] { return encryptForm; });
}

void ToolsPanel::setWindowSources(std::function<THexDecForm*()> hexDecForm,
                                  std::function<TEncryptForm*()> encryptForm)
{
    m_hexDecForm = std::move(hexDecForm);
    m_encryptForm = std::move(encryptForm);
}

std::string ToolsPanel::selectedLogText() const
{
    const log::LogView* view = m_logPanel.shownView();
    // With no shown view the selection is an empty text.
    return view ? view->selectedText().toUtf8().toStdString() : std::string();
}

void ToolsPanel::MenuItem10Click()
{
    THexDecForm* form = m_hexDecForm ? m_hexDecForm() : nullptr;
    if (!form)
        return;
    const QString selection = QString::fromStdString(selectedLogText());
    // Without a selection the translator opens with what it held before.
    if (!selection.isEmpty()) {
        // The same text again changes nothing in the edit; the conversion runs all the same.
        if (form->HexEdit->text() == selection)
            form->HexEditChange();
        else
            form->HexEdit->setText(selection);
    }
    showInFront(form);
}

void ToolsPanel::BytyNaDoubleClick()
{
    const FloatReading r = readSelectionAsFloat(selectedLogText());
    // A selection that can't be read is reported with an Ok button, and nothing else is shown.
    if (!r.error.empty()) {
        m_prompter.message(base::PromptKind::Error, r.error, base::PromptButtons::Ok);
        return;
    }
    m_prompter.captionedMessage(base::PromptKind::Information, kFloatResultCaption, r.resultText(),
                                base::PromptButtons::Ok);
}

void ToolsPanel::SifrovaniItemClick()
{
    TEncryptForm* form = m_encryptForm ? m_encryptForm() : nullptr;
    if (!form)
        return;
    // Set on every opening, so the form's file dialog and error boxes go through this panel's
    // prompter.
    form->setPrompter(&m_prompter);
    showInFront(form);
}

} // namespace lumo::tools
