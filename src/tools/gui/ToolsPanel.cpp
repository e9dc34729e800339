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
    if (m_w.menuItem10)
        connect(m_w.menuItem10, &QAction::triggered, this, [this] { MenuItem10Click(); });
    if (m_w.bytyNaDouble)
        connect(m_w.bytyNaDouble, &QAction::triggered, this, [this] { BytyNaDoubleClick(); });
    if (m_w.sifrovaniItem)
        connect(m_w.sifrovaniItem, &QAction::triggered, this, [this] { SifrovaniItemClick(); });
}

void ToolsPanel::setWindows(THexDecForm* hexDecForm, TEncryptForm* encryptForm)
{
    m_hexDecForm = hexDecForm;
    m_encryptForm = encryptForm;
    if (m_encryptForm)
        m_encryptForm->setPrompter(&m_prompter);
}

std::string ToolsPanel::selectedLogText() const
{
    const log::LogView* view = m_logPanel.shownView();
    return view ? view->selectedText().toUtf8().toStdString() : std::string();
}

void ToolsPanel::MenuItem10Click()
{
    if (!m_hexDecForm)
        return;
    const QString selection = QString::fromStdString(selectedLogText());
    if (!selection.isEmpty()) {
        // The same text again changes nothing in the edit; the conversion runs all the same.
        if (m_hexDecForm->HexEdit->text() == selection)
            m_hexDecForm->HexEditChange();
        else
            m_hexDecForm->HexEdit->setText(selection);
    }
    showInFront(m_hexDecForm);
}

void ToolsPanel::BytyNaDoubleClick()
{
    const FloatReading r = readSelectionAsFloat(selectedLogText());
    if (!r.error.empty()) {
        m_prompter.message(base::PromptKind::Error, r.error, base::PromptButtons::Ok);
        return;
    }
    m_prompter.captionedMessage(base::PromptKind::Information, kFloatResultCaption, r.resultText(),
                                base::PromptButtons::Ok);
}

void ToolsPanel::SifrovaniItemClick()
{
    if (m_encryptForm)
        showInFront(m_encryptForm);
}

} // namespace lumo::tools
