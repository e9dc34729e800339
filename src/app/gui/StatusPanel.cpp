/*
 * Builds five labels in a Qt status bar and keeps them current from caller-supplied functions and
 * from the counting receive log it holds. The constructor adds three labels to the left side and
 * two permanent ones to the right end, starts a timer at kRefreshMs and fills the bar once
 * straight away. Each refresh calls every source that is set and uses a default-constructed value
 * for one that is not. It turns the values into text through the StatusTexts helpers and writes
 * that text with setText, which hides any label whose text is empty.
 */
#include "app/gui/StatusPanel.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

namespace lumo::app {

namespace {

// The label is a child of the bar. Permanent labels go to the right end, where Qt does not cover
// them with temporary status messages.
QLabel* field(QStatusBar* bar, const char* name, bool permanent)
{
    auto* l = new QLabel(bar);
    l->setObjectName(name);
    l->setContentsMargins(6, 0, 6, 0);
    if (permanent)
        bar->addPermanentWidget(l);
    else
        bar->addWidget(l);
    return l;
}

void setText(QLabel* l, const std::string& text)
{
    const QString t = QString::fromStdString(text);
    // Writing only on change leaves a label untouched at the ticks where its text stays the same.
    if (l->text() != t)
        l->setText(t);
    // An empty text hides the label, so no recording path, for example, means no recording field
    // at all.
    l->setVisible(!t.isEmpty());
}

} // namespace

StatusPanel::StatusPanel(QStatusBar* bar, StatusSources sources, link::ReceiveLog& next, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)), m_counts(next)
{
    bar->setObjectName("StatusBar");
    m_connection = field(bar, "StavSpojeni", false);
    m_receiving = field(bar, "StavPrijem", false);
    m_receiving->setStyleSheet(QStringLiteral("color: #008000; font-weight: bold;"));
    m_recording = field(bar, "StavNahravani", false);
    m_recording->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold;"));
    m_traffic = field(bar, "StavProvoz", true);
    m_traffic->setToolTip(QStringLiteral("Zprávy za sekundu (posledních 10 s) a zatížení linky (poslední 1 s)"));
    m_damage = field(bar, "StavPoskozene", true);
    m_damage->setToolTip(QStringLiteral("Zprávy se špatným kontrolním součtem nebo zkrácené a hlášení "
                                        "\u201EBuffer full\u201C od spuštění programu"));
    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &StatusPanel::refresh);
    m_timer->start();
    // Fills the labels now rather than 250 ms later at the timer's first tick.
    refresh();
}

void StatusPanel::refresh()
{
    // An unset source falls back to its default value, so an unset receiving function reads as not
    // receiving and empties that label.
    setText(m_connection, connectionText(m_sources.connection ? m_sources.connection() : ConnectionInfo{}));
    setText(m_receiving, m_sources.receiving && m_sources.receiving() ? "Přijímá" : "");
    setText(m_recording, recordingText(m_sources.recordingPath ? m_sources.recordingPath() : std::string()));
    const overview::BusLoad load = m_sources.load ? m_sources.load() : overview::BusLoad{};
    setText(m_traffic, trafficText(load.messagesPerSecondLong, load.loadShort));
    // These counts come from m_counts, the receive log this panel sits in, not from a source
    // function.
    setText(m_damage, damageText(m_counts.damaged(), m_counts.bufferFull()));
}

} // namespace lumo::app
