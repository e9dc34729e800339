#pragma once
#include "link/ReceiveLog.h"
#include "log/LogWriter.h"

#include <functional>
#include <utility>
#include <string_view>

namespace lumo::capture {

// A receive log that writes into a log writer, as the window's and the monitor's logs
// do; a link failure goes to onLinkClosed when one is given (it is no log line).
class WriterReceiveLog final : public link::ReceiveLog {
public:
    explicit WriterReceiveLog(log::LogWriter& writer, std::function<void(std::string_view)> onLinkClosed = {})
        : m_writer(writer), m_onLinkClosed(std::move(onLinkClosed))
    {
    }
    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override
    {
        m_writer.LogBusMessage(bytes, count, hwDelta);
    }
    void AppendLogLine(std::string_view text) override { m_writer.AppendLogLine(text, log::AppendMode::Live); }
    void ScrollToEnd() override {}
    void linkClosed(std::string_view text) override
    {
        if (m_onLinkClosed)
            m_onLinkClosed(text);
    }

private:
    log::LogWriter& m_writer;
    std::function<void(std::string_view)> m_onLinkClosed;
};

} // namespace lumo::capture
