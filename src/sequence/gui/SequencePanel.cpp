/*
 * Drives a sequence run from the window. It opens and parses a file, then for each run builds a
 * fresh ReceivedLines, SequenceLog, LinkSequenceBus and SequenceRunner, and steps the runner from
 * a timer every kStepTickMs and after each button press. The Stream forwards every receive event
 * to the window's own log and, while run points at the current SequenceLog, to that log as well.
 * When the runner reports the end, runEnded keeps its FileResult, destroys the run objects and
 * shows the summary. showButtons keeps the buttons in step with running() and with whether a file
 * is loaded.
 */
#include "sequence/gui/SequencePanel.h"

#include "base/Clock.h"
#include "base/Prompter.h"
#include "base/Utf8Path.h"
#include "sequence/RunReport.h"
#include "sequence/gui/SekvenceForm.h"

#include <QAction>
#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace lumo::sequence {

namespace {

// Pairs of a label and a pattern, separated by '|', handed to the prompter's open dialog.
constexpr const char* kFilter = "Testovací sekvence|*.lumotest|Všechny soubory|*";

// A transparent 14 by 14 pixmap with a filled, antialiased circle inset by one pixel, used as a
// case's result icon.
QIcon mark(const QColor& colour)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(1, 1, 12, 12);
    return QIcon(pixmap);
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// The window's log always gets the event first; the run gets a copy only while run is set.
void SequencePanel::Stream::LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta)
{
    m_next.LogBusMessage(bytes, count, hwDelta);
    if (run)
        run->LogBusMessage(bytes, count, hwDelta);
}

void SequencePanel::Stream::AppendLogLine(std::string_view text)
{
    m_next.AppendLogLine(text);
    if (run)
        run->AppendLogLine(text);
}

// The run gets a connection line through AppendLogLine, the same way as an ordinary log line.
void SequencePanel::Stream::connectionLine(std::string_view text)
{
    m_next.connectionLine(text);
    if (run)
        run->AppendLogLine(text);
}

SequencePanel::SequencePanel(const SequenceWidgets& widgets, base::Prompter& prompter, base::Clock& clock,
                             const base::NameTables& tables, link::ReceiveLog& next, QObject* parent)
    : QObject(parent), m_w(widgets), m_prompter(prompter), m_clock(clock), m_tables(tables), m_stream(next)
{
    // The timer is parented to the panel and is only started in SpustitClick and stopped in
    // runEnded.
    m_timer = new QTimer(this);
    m_timer->setObjectName("SekvenceTimer");
    m_timer->setInterval(kStepTickMs);
    connect(m_timer, &QTimer::timeout, this, [this] { advance(); });
    if (m_w.sekvenceItem)
        connect(m_w.sekvenceItem, &QAction::triggered, this, [this] { SekvenceClick(); });
}

// Detaches the run log before the members are destroyed, so the stream never points at a
// SequenceLog that is already gone.
SequencePanel::~SequencePanel() { m_stream.run = nullptr; }

void SequencePanel::ensureForm()
{
    if (m_form)
        return;
    // The form is parented to the window's owner widget, not to this panel.
    m_form = new SekvenceForm(m_w.owner);
    connect(m_form->OtevritButton, &QPushButton::clicked, this, [this] { OtevritClick(); });
    connect(m_form->SpustitButton, &QPushButton::clicked, this, [this] { SpustitClick(); });
    connect(m_form->ZastavitButton, &QPushButton::clicked, this, [this] { ZastavitClick(); });
    // Matches the new buttons to the panel's current state.
    showButtons();
}

void SequencePanel::SekvenceClick()
{
    ensureForm();
    m_form->show();
    m_form->raise();
    m_form->activateWindow();
}

void SequencePanel::showButtons()
{
    if (!m_form)
        return;
    m_form->OtevritButton->setEnabled(!running());
    m_form->SpustitButton->setEnabled(!running() && m_file.has_value());
    m_form->ZastavitButton->setEnabled(running());
}

void SequencePanel::OtevritClick()
{
    // Opening is refused during a run because the runner holds a reference to the loaded file.
    if (running())
        return;
    ensureForm();
    base::FileDialogSpec dialog;
    dialog.title = "Otevřít testovací sekvenci";
    dialog.filter = kFilter;
    dialog.defaultExtension = ".lumotest";
    const auto path = m_prompter.openFile(dialog);
    if (!path)
        return;
    ParseOutcome parsed = loadSequence(base::pathFromUtf8(*path));
    // On a parse failure the previous file, its path, the labels and the results all stay as they
    // were.
    if (!parsed.file) {
        m_prompter.message(base::PromptKind::Error, parsed.error, base::PromptButtons::Ok);
        return;
    }
    m_file = std::move(parsed.file);
    m_path = *path;
    // Counts the steps of all cases for the status line; cases of 2 and 3 steps give "Případů: 2,
    // kroků: 5".
    int steps = 0;
    for (const auto& c : m_file->cases)
        steps += static_cast<int>(c.steps.size());
    m_form->SouborLabel->setText(qs(m_path));
    m_form->StavLabel->setText(QString("Případů: %1, kroků: %2").arg(m_file->cases.size()).arg(steps));
    m_form->VysledkyTree->clear();
    m_form->SouhrnEdit->clear();
    showButtons();
}

void SequencePanel::SpustitClick()
{
    if (running() || !m_file)
        return;
    // Tries once to start receiving, then checks again, because starting may not succeed.
    if (!m_w.receiving())
        m_w.startReceiving();
    if (!m_w.receiving()) {
        m_prompter.message(base::PromptKind::Error,
                           "Konfigurátor není připojen nebo z něj nelze přijímat; sekvence nebyla spuštěna.",
                           base::PromptButtons::Ok);
        return;
    }
    m_form->VysledkyTree->clear();
    m_form->SouhrnEdit->clear();
    // Each run gets fresh objects in dependency order: the log writes into the lines, and the
    // runner reads the lines and sends through the bus.
    m_lines = std::make_unique<ReceivedLines>(m_clock);
    m_log = std::make_unique<SequenceLog>(m_clock, m_tables, *m_lines);
    m_bus = std::make_unique<LinkSequenceBus>(m_prompter, m_w.linkParts());
    if (m_w.sentEcho)
        m_bus->setSentEcho(m_w.sentEcho);
    m_runner = std::make_unique<SequenceRunner>(*m_file, *m_bus, *m_lines, m_clock, m_w.repeatCount());
    m_runner->setCaseStartListener(
        [this](const TestCase& c) { m_form->StavLabel->setText("Probíhá: " + qs(c.name)); });
    m_runner->setCaseListener([this](const CaseResult& c) { caseEnded(c); });
    // Received events start reaching the run only from here, once everything they pass through
    // exists.
    m_stream.run = m_log.get();
    showButtons();
    m_timer->start();
    // One look right away, so the first steps do not wait for the first tick.
    advance();
}

void SequencePanel::ZastavitClick()
{
    if (!running())
        return;
    m_runner->stopAfterStep();
    m_form->StavLabel->setText("Zastavuji po právě probíhajícím kroku…");
    // Looks at once, so the stop can take effect without waiting for the next tick.
    advance();
}

void SequencePanel::advance()
{
    if (!running())
        return;
    // The configurator went away (its box has been shown): nothing more can pass.
    if (!m_w.receiving())
        m_runner->abandon();
    // Once abandon has been called the runner counts as ended, so advance returns true and the run
    // is torn down in this same call.
    if (m_runner->advance())
        runEnded();
}

void SequencePanel::caseEnded(const CaseResult& c)
{
    // Making the item with the tree as its parent appends it as the last top-level row.
    auto* item = new QTreeWidgetItem(m_form->VysledkyTree);
    item->setText(SekvenceForm::ColCase, qs(c.name));
    item->setText(SekvenceForm::ColTime, qs(durationText(c.durationMs)));
    item->setTextAlignment(SekvenceForm::ColTime, Qt::AlignRight | Qt::AlignVCenter);
    switch (c.outcome) {
    case CaseOutcome::Passed:
        item->setIcon(SekvenceForm::ColCase, mark(QColor(0x2e, 0x7d, 0x32)));
        item->setText(SekvenceForm::ColResult, "prošel");
        break;
    case CaseOutcome::Failed:
        item->setIcon(SekvenceForm::ColCase, mark(QColor(0xc6, 0x28, 0x28)));
        item->setText(SekvenceForm::ColResult, qs(failureLine(c)));
        item->setForeground(SekvenceForm::ColResult, QBrush(QColor(0xc6, 0x28, 0x28)));
        // The failure also goes in the tooltip, because the tree does not wrap and the column may
        // cut it off.
        item->setToolTip(SekvenceForm::ColResult, qs(failureLine(c)));
        break;
    case CaseOutcome::Stopped:
        item->setIcon(SekvenceForm::ColCase, mark(QColor(0x9e, 0x9e, 0x9e)));
        item->setText(SekvenceForm::ColResult, "zastaven");
        break;
    }
    m_form->VysledkyTree->scrollToItem(item);
}

void SequencePanel::runEnded()
{
    // The timer stops and the stream lets go of the run log before the objects it points into are
    // destroyed.
    m_timer->stop();
    m_stream.run = nullptr;
    // Copied before the reset, since result() refers into the runner.
    m_lastResult = m_runner->result();
    // Destroyed in reverse of the order they were made, so nothing outlives what it refers to.
    m_runner.reset();
    m_bus.reset();
    m_log.reset();
    m_lines.reset();
    m_form->StavLabel->setText(m_lastResult->stopped ? "Běh zastaven." : "Běh skončil.");
    m_form->SouhrnEdit->setPlainText(qs(summaryText({*m_lastResult})));
    showButtons();
}

} // namespace lumo::sequence
