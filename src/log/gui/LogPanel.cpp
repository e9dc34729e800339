#include "log/gui/LogPanel.h"

#include "base/FileError.h"
#include "base/Prompter.h"
#include "log/HtmlExporter.h"
#include "log/gui/LogView.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

namespace lumo::log {

LogPanel::LogPanel(const LogPanelWidgets& widgets, base::Prompter& prompter, base::Clock& clock,
                   const base::NameTables& tables, QObject* parent)
    : QObject(parent), m_w(widgets), m_prompter(prompter), m_writer(clock, tables)
{
    m_writer.setLogSink(m_w.vypis);
    m_writer.setFilteredSink(m_w.filtred);

    if (m_w.filtrEdit) {
        m_writer.setFilterText(m_w.filtrEdit->text().toStdString());
        connect(m_w.filtrEdit, &QLineEdit::textChanged, this,
                [this](const QString& t) { m_writer.setFilterText(t.toStdString()); });
    }
    if (m_w.filtrCheckBox) {
        m_writer.setFilterEnabled(m_w.filtrCheckBox->isChecked());
        connect(m_w.filtrCheckBox, &QCheckBox::toggled, this, [this] { FiltrCheckBoxChange(); });
    }
    if (m_w.vypis)
        m_w.vypis->setVisible(!m_writer.filterEnabled());
    if (m_w.filtred)
        m_w.filtred->setVisible(m_writer.filterEnabled());
    if (m_w.smazatButton)
        connect(m_w.smazatButton, &QPushButton::clicked, this, [this] { SmazatButtonClick(); });
    if (m_w.saveAction)
        connect(m_w.saveAction, &QAction::triggered, this, [this] { MenuItem3Click(); });
    if (m_w.vypis)
        connect(m_w.vypis, &LogView::copyLogRequested, this, [this] { copyLogToClipboard(); });
    if (m_w.casyCheckBox) {
        m_writer.renderer().setShowTimes(m_w.casyCheckBox->isChecked());
        connect(m_w.casyCheckBox, &QCheckBox::toggled, this, [this](bool on) { m_writer.renderer().setShowTimes(on); });
    }
    if (m_w.potvrzeniCheckBox) {
        m_writer.renderer().setShowAccepts(m_w.potvrzeniCheckBox->isChecked());
        connect(m_w.potvrzeniCheckBox, &QCheckBox::toggled, this,
                [this](bool on) { m_writer.renderer().setShowAccepts(on); });
    }
}

void LogPanel::LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta)
{
    m_writer.LogBusMessage(bytes, count, hwDelta);
}

void LogPanel::AppendLogLine(std::string_view text) { m_writer.AppendLogLine(text, AppendMode::Live); }

void LogPanel::ScrollToEnd()
{
    if (m_w.vypis)
        m_w.vypis->followEnd();
}

template <class F>
void LogPanel::withTimerHeld(F&& f)
{
    const bool wasActive = m_w.timer1 && m_w.timer1->isActive();
    if (wasActive)
        m_w.timer1->stop();
    f();
    if (wasActive)
        m_w.timer1->start();
}

void LogPanel::FiltrCheckBoxChange()
{
    const bool on = m_w.filtrCheckBox && m_w.filtrCheckBox->isChecked();
    m_writer.setFilterEnabled(on);
    if (on) {
        withTimerHeld([this] {
            if (m_w.vypis)
                m_writer.rebuildFiltered(m_w.vypis->document());
            if (m_w.vypis)
                m_w.vypis->hide();
            if (m_w.filtred)
                m_w.filtred->show();
        });
    } else {
        if (m_w.filtred)
            m_w.filtred->hide();
        if (m_w.vypis)
            m_w.vypis->show();
    }
}

void LogPanel::SmazatButtonClick()
{
    withTimerHeld([this] { m_writer.clearLog(); });
}

LogView* LogPanel::shownView() const
{
    const bool filtered = m_w.filtrCheckBox && m_w.filtrCheckBox->isChecked();
    return filtered && m_w.filtred ? m_w.filtred : m_w.vypis;
}

void LogPanel::MenuItem3Click()
{
    base::FileDialogSpec request;
    request.filter = "HTML soubory|*.html";
    request.defaultExtension = ".html";
    request.askOverwrite = true;
    const auto path = m_prompter.saveFile(request);
    if (!path || !shownView())
        return;
    try {
        HtmlExporter::saveToFile(shownView()->document(), *path);
    } catch (const base::FileError& e) {
        m_prompter.message(base::PromptKind::Error, e.what(), base::PromptButtons::Ok);
    }
}

void LogPanel::copyLogToClipboard()
{
    if (!m_w.vypis)
        return;
    const LogDocument& doc = m_w.vypis->document();
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/html"), QByteArray::fromStdString(HtmlExporter::exportFragment(doc)));
    mime->setText(QString::fromStdString(HtmlExporter::plainText(doc)));
    QGuiApplication::clipboard()->setMimeData(mime);
}

} // namespace lumo::log
