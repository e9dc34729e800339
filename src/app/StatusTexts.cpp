/*
 * Builds the Czech status-bar texts for the connection, recording and traffic. SessionCounts
 * counts damaged messages and buffer-full lines while passing the receive stream on unchanged to
 * the next log.
 */
#include "app/StatusTexts.h"

#include "bus/MessageValues.h"
#include "link/StatusLines.h"
#include "overview/StatsReport.h"

namespace lumo::app {

namespace {
constexpr std::string_view kSeparator = " · ";
}

std::string connectionText(const ConnectionInfo& c)
{
    if (c.state == LinkState::Disconnected)
        return "Nepřipojeno";
    std::string s = c.state == LinkState::Connected ? "Připojeno" : "Spojení přerušeno";
    // With neither port nor description only the state word remains. The separator goes in only
    // when both are known, so a port alone gives "Připojeno: /dev/ttyUSB0".
    if (c.port.empty() && c.description.empty())
        return s;
    s += ": ";
    s += c.port;
    if (!c.port.empty() && !c.description.empty())
        s += kSeparator;
    s += c.description;
    return s;
}

std::string recordingText(std::string_view path)
{
    if (path.empty())
        return {};
    // Both separators: a Windows path may use either.
    const auto slash = path.find_last_of("/\\");
    // "C:\logs\a.lumocap" gives "Nahrává do a.lumocap"; a path ending in a separator leaves an
    // empty name.
    return "Nahrává do " + std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string trafficText(double messagesPerSecond, double loadPercent)
{
    return overview::fixedText(messagesPerSecond, 1) + " zpráv/s" + std::string(kSeparator) + "zatížení " +
           overview::fixedText(loadPercent, 1) + " %";
}

std::string damageText(std::uint64_t damaged, std::uint64_t bufferFull)
{
    return "Poškozené: " + std::to_string(damaged) + std::string(kSeparator) + std::string(link::status::kBufferFull) +
           ": " + std::to_string(bufferFull);
}

void SessionCounts::LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta)
{
    // A damaged message is still forwarded; only the count changes.
    if (!bus::isIntactMessage(bytes, count))
        ++m_damaged;
    m_next.LogBusMessage(bytes, count, hwDelta);
}

void SessionCounts::AppendLogLine(std::string_view text)
{
    // Only a line exactly equal to the link's buffer-full text is counted; a longer line that
    // contains it is not.
    if (text == link::status::kBufferFull)
        ++m_bufferFull;
    m_next.AppendLogLine(text);
}

} // namespace lumo::app
