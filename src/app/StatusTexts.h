#pragma once
#include "link/ReceiveLog.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lumo::app {

// What the status bar says about the configurator connection.
enum class LinkState {
    Disconnected, // nothing open
    Connected,    // a configurator is open
    Lost,         // it was open and went away
};

struct ConnectionInfo {
    LinkState state = LinkState::Disconnected;
    std::string port;        // path or name of the port; may be empty
    std::string description; // the configurator's description; may be empty
};

// "Připojeno: /dev/ttyUSB0 · Lumo configurator v2", "Nepřipojeno",
// "Spojení přerušeno: /dev/ttyUSB0"; parts that are not known are left out.
std::string connectionText(const ConnectionInfo& c);

// "Nahrává do site.lumocap": the file's name without its folder; empty when nothing is
// recorded.
std::string recordingText(std::string_view path);

// "12.5 zpráv/s · zatížení 3.1 %"
std::string trafficText(double messagesPerSecond, double loadPercent);

// "Poškozené: 2 · Buffer full: 1"
std::string damageText(std::uint64_t damaged, std::uint64_t bufferFull);

// Counts what the status bar reports since the program started: damaged messages (wrong
// check byte, or fewer bytes than their length byte says) and "Buffer full" lines of the
// link. Sits in the receive stream and passes everything on unchanged.
class SessionCounts final : public link::ReceiveLog {
public:
    explicit SessionCounts(link::ReceiveLog& next) : m_next(next) {}

    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override;
    void AppendLogLine(std::string_view text) override;
    void ScrollToEnd() override { m_next.ScrollToEnd(); }
    void linkClosed(std::string_view text) override { m_next.linkClosed(text); }
    void connectionLine(std::string_view text) override { m_next.connectionLine(text); }

    std::uint64_t damaged() const { return m_damaged; }
    std::uint64_t bufferFull() const { return m_bufferFull; }

private:
    link::ReceiveLog& m_next;
    std::uint64_t m_damaged = 0;
    std::uint64_t m_bufferFull = 0;
};

} // namespace lumo::app
