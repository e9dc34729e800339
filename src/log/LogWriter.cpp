/*
 * Routes finished log lines to up to two sinks. AppendLogLine picks the sinks with lineFlags and
 * drops any flag whose sink is unset. It then cuts the text once into m_cut and writes that same
 * cut line to each sink left. Bus messages pass through MessageRenderer first. rebuildFiltered
 * replays a document's lines in Rebuild mode, which reaches only the filtered sink.
 */
#include "log/LogWriter.h"

#include "log/LogDocument.h"
#include "log/LogSink.h"

namespace lumo::log {

LogWriter::LogWriter(base::Clock& clock, const base::NameTables& tables) : m_renderer(clock, tables) {}

LineFlags LogWriter::lineFlags(std::string_view text, AppendMode mode) const
{
    const bool matches = !m_filterText.empty() && text.find(m_filterText) != std::string_view::npos;
    // Rebuild ignores m_filterOn: a rebuilt line goes to the filtered view only when it contains
    // the filter text.
    if (mode == AppendMode::Rebuild)
        return matches ? lfFiltered : 0;
    return lfLog | (m_filterOn && matches ? lfFiltered : 0);
}

void LogWriter::AppendLogLine(std::string_view text, AppendMode mode)
{
    if (text.empty())
        return;
    LineFlags flags = lineFlags(text, mode);
    if (!m_log)
        flags &= ~lfLog;
    if (!m_filtered)
        flags &= ~lfFiltered;
    if (flags == 0)
        return;
    m_cutter.cut(text, m_cut);
    if (m_cut.entries.empty()) // only markers: nothing to show
        return;
    if (flags & lfLog)
        m_log->writeLine(m_cut);
    if (flags & lfFiltered)
        m_filtered->writeLine(m_cut);
}

void LogWriter::LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta)
{
    const RenderedMessage r = m_renderer.render(bytes, count, hwDelta);
    AppendLogLine(r.timeLine);
    AppendLogLine(r.messageLine);
}

void LogWriter::LogSentMessage(const std::uint8_t* bytes, std::size_t count, int repeatCount)
{
    AppendLogLine(m_renderer.renderSent(bytes, count, repeatCount));
}

void LogWriter::rebuildFiltered(const LogDocument& log)
{
    if (!m_filtered)
        return;
    m_filtered->clearLog();
    // Replaying the filtered sink's own document into itself is skipped.
    if (&log == m_filtered)
        return;
    const std::size_t n = log.lineCount();
    for (std::size_t i = 0; i < n; ++i)
        AppendLogLine(log.lineText(i), AppendMode::Rebuild);
}

void LogWriter::clearLog()
{
    if (m_log)
        m_log->clearLog();
    m_renderer.resetLastLogTime();
    m_renderer.restartTimeColumn();
}

} // namespace lumo::log
