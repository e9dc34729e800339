/*
 * Checks the status bar texts built from connection state, recording path, traffic and damage
 * counts. It also checks SessionCounts, a ReceiveLog that counts damaged messages and "Buffer
 * full" lines while passing every call on to the next log. Recorded serves as that next log and
 * turns each call into a string, so the order and content of what SessionCounts forwards compare
 * as one vector.
 */
#include "app/StatusTexts.h"

#include "base/HexText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumo::app;

TEST(StatusTexts, SayWhatIsKnown)
{
    // Disconnected ignores port and device name; Connected joins whichever of them is non-empty
    // with " · "; Lost shows the port.
    struct Case {
        ConnectionInfo c;
        const char* text;
    } cases[] = {
        {{LinkState::Disconnected, "/dev/ttyUSB0", "Lumo configurator v2"}, "Nepřipojeno"},
        {{LinkState::Connected, "/dev/ttyUSB0", "Lumo configurator v2"}, "Připojeno: /dev/ttyUSB0 · Lumo configurator v2"},
        {{LinkState::Connected, "", "Lumo configurator v2"}, "Připojeno: Lumo configurator v2"},
        {{LinkState::Connected, "COM5", ""}, "Připojeno: COM5"},
        {{LinkState::Connected, "", ""}, "Připojeno"},
        {{LinkState::Lost, "/dev/ttyUSB0", ""}, "Spojení přerušeno: /dev/ttyUSB0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(connectionText(c.c), c.text);

    EXPECT_EQ(recordingText(""), "");
    EXPECT_EQ(recordingText("/home/technik/site.lumocap"), "Nahrává do site.lumocap");
    EXPECT_EQ(recordingText("C:\\Data\\noc.lumocap"), "Nahrává do noc.lumocap");
    // One decimal each: 12.54 shows as 12.5 and 3.06 as 3.1.
    EXPECT_EQ(trafficText(12.54, 3.06), "12.5 zpráv/s · zatížení 3.1 %");
    EXPECT_EQ(damageText(2, 1), "Poškozené: 2 · Buffer full: 1");
}

namespace {
struct Recorded final : lumo::link::ReceiveLog {
    std::vector<std::string> events;
    void LogBusMessage(const std::uint8_t*, std::size_t count, std::int32_t) override
    {
        events.push_back("message " + std::to_string(count));
    }
    void AppendLogLine(std::string_view text) override { events.emplace_back(text); }
    void ScrollToEnd() override { events.emplace_back("end"); }
    void linkClosed(std::string_view text) override { events.push_back("closed " + std::string(text)); }
};
} // namespace

TEST(StatusTexts, SessionCountsDamageAndBufferFullAndPassesAllOn)
{
    Recorded next;
    // counts wraps next; each call made on counts must also arrive at next unchanged.
    SessionCounts counts(next);
    const char* messages[] = {
        "01 FE 01 0B 00 03 10 00 01 7F 9E", // intact
        "01 FE 01 0B 00 03 10 00 01 7F 00", // wrong check byte
        "01 FE 01 0B 00 03 10",             // cut short
        "01 FE",                            // too short to name its sender
    };
    for (const char* hex : messages) {
        const auto b = *lumo::base::parseHexBytes(hex);
        counts.LogBusMessage(b.data(), b.size(), -1);
    }
    // Only the exact line "Buffer full" is counted; "Buffer full?" passes through uncounted.
    counts.AppendLogLine("Buffer full");
    counts.AppendLogLine("Buffer full?");
    counts.ScrollToEnd();
    counts.linkClosed("pryč");
    // All three defective messages count as damaged; the intact one does not.
    EXPECT_EQ(counts.damaged(), 3u);
    EXPECT_EQ(counts.bufferFull(), 1u);
    // Damaged messages are still forwarded, in the order received and with their original lengths.
    EXPECT_EQ(next.events, (std::vector<std::string>{"message 11", "message 11", "message 7", "message 2", "Buffer full",
                                                     "Buffer full?", "end", "closed pryč"}));
}
