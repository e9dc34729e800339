/*
 * Wires the main window's log widgets to one LogWriter and to the two LogViews, Vypis and Filtred.
 * The writer sends rendered lines to both views, while the check boxes, the combo box and the menu
 * actions push their settings into the writer's renderer or call the handlers below. Each widget
 * pointer may be null and is tested before every use. Only one view is on screen at a time, chosen
 * by the Filtr box through shownView, and search, saving and the find count all follow that view.
 * Timer1, when given and running, is stopped around rebuilding and clearing the log and started
 * again afterwards.
 */
#include "log/gui/LogPanel.h"

#include "base/FileError.h"
#include "base/Prompter.h"
#include "link/ReceiveTimer.h"
#include "log/HtmlExporter.h"
#include "log/gui/LogFindBar.h"
#include "log/gui/LogView.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>

#include <algorithm>

namespace lumo::log {

LogPanel::LogPanel(const LogPanelWidgets& widgets, base::Prompter& prompter, base::Clock& clock,
                   const base::NameTables& tables, QObject* parent)
    : QObject(parent), m_w(widgets), m_prompter(prompter), m_writer(clock, tables)
{
    // Both views get lines from the writer; which of them is on screen is decided further down by
    // the filter setting.
    m_writer.setLogSink(m_w.vypis);
    m_writer.setFilteredSink(m_w.filtred);

    if (m_w.filtrEdit) {
        // Each setting is read from its widget once here and then kept in step through its signal,
        // so the writer starts with what the window shows.
        m_writer.setFilterText(m_w.filtrEdit->text().toStdString());
        connect(m_w.filtrEdit, &QLineEdit::textChanged, this,
                [this](const QString& t) { m_writer.setFilterText(t.toStdString()); });
    }
    if (m_w.filtrCheckBox) {
        m_writer.setFilterEnabled(m_w.filtrCheckBox->isChecked());
        connect(m_w.filtrCheckBox, &QCheckBox::toggled, this, [this] { FiltrCheckBoxChange(); });
    }
    // Exactly one of the two views is made visible, matching the writer's filter state.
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
    // Damaged messages are always marked; no widget switches this off.
    m_writer.renderer().setMarkDamaged(true);
    if (m_w.vyslaneCheckBox) {
        m_writer.renderer().setShowSent(m_w.vyslaneCheckBox->isChecked());
        connect(m_w.vyslaneCheckBox, &QCheckBox::toggled, this, [this](bool on) { m_writer.renderer().setShowSent(on); });
    }
    if (m_w.casNaRadkuComboBox) {
        // The combo's items follow TimeColumn's order, so the index casts straight to it; -1, when
        // no item is current, is taken as 0.
        auto apply = [this](int index) { m_writer.renderer().setTimeColumn(static_cast<TimeColumn>(std::max(index, 0))); };
        apply(m_w.casNaRadkuComboBox->currentIndex());
        connect(m_w.casNaRadkuComboBox, &QComboBox::currentIndexChanged, this, apply);
    }
    if (m_w.potvrzeniCheckBox) {
        m_writer.renderer().setShowAccepts(m_w.potvrzeniCheckBox->isChecked());
        connect(m_w.potvrzeniCheckBox, &QCheckBox::toggled, this,
                [this](bool on) { m_writer.renderer().setShowAccepts(on); });
    }

    // Vypis follows the growing log until the user reads back; the filtered view is never
    // moved by the program.
    if (m_w.vypis) {
        // Pausable lets scrolling back or clicking stop Vypis following the end.
        m_w.vypis->setPausable(true);
        if (m_w.followAction) {
            m_w.followAction->setCheckable(true);
            m_w.followAction->setChecked(m_w.vypis->following());
            connect(m_w.followAction, &QAction::triggered, this, [this](bool on) { m_w.vypis->setFollowing(on); });
            // Both directions are connected, so the action's check mark also follows changes made
            // inside the view, such as scrolling, End or the view's own button.
            connect(m_w.vypis, &LogView::followingChanged, m_w.followAction, &QAction::setChecked);
        }
    }
    if (m_w.clearAction)
        connect(m_w.clearAction, &QAction::triggered, this, [this] { SmazatButtonClick(); });
    if (m_w.filterAction && m_w.filtrCheckBox) {
        m_w.filterAction->setCheckable(true);
        m_w.filterAction->setChecked(m_w.filtrCheckBox->isChecked());
        // triggered fires only when the user activates the action and toggled only on a real
        // change of state, so the two connections keep action and box in step without feeding each
        // other.
        connect(m_w.filterAction, &QAction::triggered, m_w.filtrCheckBox, &QCheckBox::setChecked);
        connect(m_w.filtrCheckBox, &QCheckBox::toggled, m_w.filterAction, &QAction::setChecked);
    }
    if (m_w.findAction)
        connect(m_w.findAction, &QAction::triggered, this, [this] { openFind(); });
    if (m_w.findNextAction)
        connect(m_w.findNextAction, &QAction::triggered, this, [this] { findNext(true); });
    if (m_w.findPreviousAction)
        connect(m_w.findPreviousAction, &QAction::triggered, this, [this] { findNext(false); });
    if (m_w.findBar) {
        // applySearch runs first, so the shown view already searches the new text when it is asked
        // for a match.
        connect(m_w.findBar, &LogFindBar::patternChanged, this, [this] {
            applySearch();
            // As the text is typed the first match from where the search stands is shown.
            if (LogView* v = shownView(); v && !m_w.findBar->text().isEmpty())
                v->findNext(true, /*fromSelectionStart=*/true);
            showFindCount();
        });
        connect(m_w.findBar, &LogFindBar::findRequested, this, [this](bool forward) { findNext(forward); });
        // Closing gives the shown view an empty pattern, which removes its match highlights, and
        // hands the keyboard back to the view.
        connect(m_w.findBar, &LogFindBar::closed, this, [this] {
            if (LogView* v = shownView()) {
                v->setSearchPattern({}, false);
                v->setFocus();
            }
        });
        // Either view reports when its matches change, for example as new lines arrive; the count
        // is always read from the view that is shown.
        for (LogView* v : {m_w.vypis, m_w.filtred})
            if (v)
                connect(v, &LogView::searchUpdated, this, [this] { showFindCount(); });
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

void LogPanel::logSent(const std::vector<std::uint8_t>& bytes, int repeatCount)
{
    m_writer.LogSentMessage(bytes.data(), bytes.size(), repeatCount);
    // A sent message takes Vypis to the end as a received packet does; followEnd does nothing
    // while the user has paused following.
    ScrollToEnd();
}

template <class F>
void LogPanel::withTimerHeld(F&& f)
{
    // Timer1 is touched only when it exists and was running, and it is started again only in that
    // case, so a timer that was already stopped stays stopped.
    const bool wasActive = m_w.timer1 && m_w.timer1->enabled();
    if (wasActive)
        m_w.timer1->setEnabled(false);
    f();
    if (wasActive)
        m_w.timer1->setEnabled(true);
}

// The text goes in first (textChanged updates the writer's filter text), so when the tick switches
// the filter on through toggled and FiltrCheckBoxChange the rebuild already uses it; a box that
// was already ticked emits no toggled.
void LogPanel::showFiltered(const std::string& text)
{
    if (m_w.filtrEdit)
        m_w.filtrEdit->setText(QString::fromStdString(text));
    if (m_w.filtrCheckBox)
        m_w.filtrCheckBox->setChecked(true);
}

void LogPanel::FiltrCheckBoxChange()
{
    const bool on = m_w.filtrCheckBox && m_w.filtrCheckBox->isChecked();
    m_writer.setFilterEnabled(on);
    if (on) {
        // Filtred is rebuilt from the whole of Vypis's document before it is shown, with Timer1
        // stopped for the rebuild.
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
    // The search moves to the view now shown, and the hidden view's highlights are cleared.
    applySearch();
    showFindCount();
}

void LogPanel::openFind()
{
    if (!m_w.findBar)
        return;
    m_w.findBar->open();
    applySearch();
    showFindCount();
}

void LogPanel::findNext(bool forward)
{
    if (!m_w.findBar)
        return;
    // With no text to look for, F3 or the menu command only opens the bar, as "Hledat…" does.
    if (m_w.findBar->isHidden() || m_w.findBar->text().isEmpty()) {
        openFind();
        return;
    }
    // Reapplying costs nothing when the pattern is unchanged, since setSearchPattern returns
    // early, and it covers a switch of views since the last search.
    applySearch();
    if (LogView* v = shownView())
        v->findNext(forward);
    showFindCount();
}

void LogPanel::applySearch()
{
    if (!m_w.findBar)
        return;
    const bool on = !m_w.findBar->isHidden();
    // A hidden bar gives the empty pattern, with which a view does no searching.
    const std::string text = on ? m_w.findBar->text().toStdString() : std::string();
    for (LogView* v : {m_w.vypis, m_w.filtred})
        if (v)
            v->setSearchPattern(v == shownView() ? text : std::string(), m_w.findBar->matchCase());
}

void LogPanel::showFindCount()
{
    if (!m_w.findBar)
        return;
    LogView* v = shownView();
    if (!v)
        return;
    // selectedMatch is set only while the selection is exactly a match; otherwise the bar shows
    // the total alone.
    m_w.findBar->showCount(v->selectedMatch(), v->search().count());
}

void LogPanel::SmazatButtonClick()
{
    withTimerHeld([this] { m_writer.clearLog(); });
}

void LogPanel::setMaxLines(std::size_t lines)
{
    for (LogView* v : {m_w.vypis, m_w.filtred})
        if (v)
            v->setMaxLines(lines);
}

void LogPanel::setDroppedPlace(const std::string& place)
{
    for (LogView* v : {m_w.vypis, m_w.filtred})
        if (v)
            v->setDroppedPlace(place);
}

LogView* LogPanel::shownView() const
{
    const bool filtered = m_w.filtrCheckBox && m_w.filtrCheckBox->isChecked();
    // With Filtr ticked but no Filtred view given, Vypis is used.
    return filtered && m_w.filtred ? m_w.filtred : m_w.vypis;
}

void LogPanel::MenuItem3Click()
{
    base::FileDialogSpec request;
    request.filter = "HTML soubory|*.html";
    request.defaultExtension = ".html";
    request.askOverwrite = true;
    const auto path = m_prompter.saveFile(request);
    // A cancelled dialog gives no path and leaves everything as it was.
    if (!path || !shownView())
        return;
    try {
        // Only base::FileError is caught and shown in the message box; the document is only read,
        // so the log stays as it was.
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
    // QClipboard::setMimeData takes ownership of the QMimeData, so it is not deleted here.
    auto* mime = new QMimeData;
    // Both formats hold the whole Vypis document, whatever is selected and whatever the filter
    // shows: a rich editor receives the colours, a plain one the text.
    mime->setData(QStringLiteral("text/html"), QByteArray::fromStdString(HtmlExporter::exportFragment(doc)));
    mime->setText(QString::fromStdString(HtmlExporter::plainText(doc)));
    QGuiApplication::clipboard()->setMimeData(mime);
}

} // namespace lumo::log
