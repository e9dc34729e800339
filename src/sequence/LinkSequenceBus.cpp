/*
 * Connects a sequence run to the configurator link. Sends go through a MessageSender of its own,
 * and each result is turned into an error text. Received traffic is rendered by a LogWriter
 * configured for the runner and written into its ReceivedLines.
 */
#include "sequence/LinkSequenceBus.h"

#include "compose/MessageText.h"
#include "link/ConfiguratorLink.h"

namespace lumo::sequence {

std::string LinkSequenceBus::send(const std::string& text, int repeatCount)
{
    m_sender.setRepeatCount(repeatCount);
    // Sent maps to an empty string, which the runner reads as success; every other result maps to
    // a reason.
    switch (m_sender.VysliButtonClick(text, m_parts)) {
    case compose::SendResult::Sent:
        return {};
    case compose::SendResult::NoDevice:
        return "konfigurátor není připojen";
    case compose::SendResult::TooLong:
        return compose::tooLongText(compose::sendBytes(text).size());
    case compose::SendResult::DriverError:
        break;
    }
    // A driver error reports the link's last error text when a link is set and the text is not
    // empty.
    const std::string reason = m_parts.link ? m_parts.link->LastErrorText : std::string();
    return reason.empty() ? "zápis do konfigurátoru selhal" : reason;
}

SequenceLog::SequenceLog(base::Clock& clock, const base::NameTables& tables, ReceivedLines& lines)
    : m_writer(clock, tables)
{
    m_writer.renderer().setShowAccepts(true);
    m_writer.renderer().setMarkDamaged(true);
    m_writer.setLogSink(&lines);
}

void SequenceLog::LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta)
{
    m_writer.LogBusMessage(bytes, count, hwDelta);
}

void SequenceLog::AppendLogLine(std::string_view text) { m_writer.AppendLogLine(text, log::AppendMode::Live); }

} // namespace lumo::sequence
