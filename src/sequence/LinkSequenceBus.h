#pragma once
#include "compose/MessageSender.h"
#include "link/ReceiveLog.h"
#include "log/LogWriter.h"
#include "sequence/SequenceRunner.h"

#include <functional>
#include <string>

namespace lumo::base {
class Clock;
class Prompter;
struct NameTables;
} // namespace lumo::base

namespace lumo::sequence {

// Sends through the configurator link as "Vyšli" does, with a sender of its own: the
// history and repeat count of the window stay as they were.
class LinkSequenceBus final : public SequenceBus {
public:
    LinkSequenceBus(base::Prompter& prompter, const compose::SendLink& parts) : m_sender(prompter), m_parts(parts) {}

    std::string send(const std::string& text, int repeatCount) override;
    // Told of every message that went out, as MessageSender::setSentEcho.
    void setSentEcho(std::function<void(const bus::Bytes&, int)> echo) { m_sender.setSentEcho(std::move(echo)); }

private:
    compose::MessageSender m_sender;
    compose::SendLink m_parts;
};

// The received traffic as a sequence's steps see it: rendered into log lines as the
// command-line monitor prints them with Accept messages and without colours or times,
// whatever the window's log shows. Hand it the receive loop's traffic (a tap beside the
// log).
class SequenceLog final : public link::ReceiveLog {
public:
    SequenceLog(base::Clock& clock, const base::NameTables& tables, ReceivedLines& lines);

    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override;
    void AppendLogLine(std::string_view text) override;
    void ScrollToEnd() override {}

private:
    log::LogWriter m_writer;
};

} // namespace lumo::sequence
