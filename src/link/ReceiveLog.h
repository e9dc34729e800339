#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumo::link {

// Where the receive loop puts what it reads. The window hands it to its traffic log,
// the CLI monitor to its log writer and terminal; tests record it.
class ReceiveLog {
public:
    virtual ~ReceiveLog() = default;
    // One bus message: bytes[0 .. count-1] are the bytes actually received (byte 3 is
    // the message's own length, which may claim more or fewer); hwDelta is the
    // configurator's time report that came just before it, -1 when none.
    virtual void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) = 0;
    // A status line of the link ("Reset", "Buffer full", ...), appended in live mode.
    virtual void AppendLogLine(std::string_view text) = 0;
    // Moves the log to its newest line.
    virtual void ScrollToEnd() = 0;
    // Receiving ends because the link failed, and the link is closed; text is what the
    // user is told (in a box, not in the log). Called before the box is shown.
    virtual void linkClosed(std::string_view text) { (void)text; }
    // A line about the connection itself (status::kConnectionLost, kConnectionBack),
    // not from the configurator: by default a status line like the others.
    virtual void connectionLine(std::string_view text) { AppendLogLine(text); }
};

} // namespace lumo::link
