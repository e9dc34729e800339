#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace lumo::base {
class Clock;
struct NameTables;
} // namespace lumo::base

namespace lumo::log {

// Brackets free text taken from a message (Extended text fields) inside a rendered
// line; the run cutter keeps the stretch in one run and never shows the marker.
constexpr char TextMarker = '\x01';

// HWDelta value for "no hardware time"; 65535 means the same.
constexpr std::int32_t kNoHwDelta = -1;

// The lines one received message produces; an empty text means that line is not
// written. A hidden message (an Accept while "Potvrzení" is off) gives two empty texts.
struct RenderedMessage {
    std::string timeLine;
    std::string messageLine;
};

// The message line of one bus message (header, body, check field), markers included.
// bytes[0 .. count-1] are the bytes actually received; byte 3 is the message's own
// length (Delka). Nothing outside both is read: a byte at or beyond Delka or beyond
// count is shown as "??", and counted stretches (data bytes, texts, descriptions)
// stop at the check byte or at the last byte received. Appends to out.
void renderMessageLine(const std::uint8_t* bytes, std::size_t count, const base::NameTables& tables,
                       std::string& out);
std::string renderMessageLine(const std::uint8_t* bytes, std::size_t count, const base::NameTables& tables);

// "t=d.m. h:nn:ss.zzz SWDelta=n" (ms since lastLogTimeMs, absolute) when hwDelta is
// -1 or 65535, else "t=d.m. h:nn:ss.zzz HWDelta=n". Times are local ms (see
// base::splitLocalMs).
std::string formatTimeLine(std::int64_t nowLocalMs, std::int64_t lastLogTimeMs, std::int32_t hwDelta);

// Turns received messages into log lines: the show condition ("Potvrzení"), the
// optional time line ("Časy") and the message line. Owns LastLogTime.
class MessageRenderer {
public:
    // LastLogTime starts at the clock's current local time.
    MessageRenderer(base::Clock& clock, const base::NameTables& tables);

    void setShowTimes(bool on) { m_showTimes = on; }     // "Časy"
    void setShowAccepts(bool on) { m_showAccepts = on; } // "Potvrzení"
    bool showTimes() const { return m_showTimes; }
    bool showAccepts() const { return m_showAccepts; }

    // The lines for one message. hwDelta is the configurator's time report that came
    // just before it (kNoHwDelta when none). Moves LastLogTime on after a time line.
    RenderedMessage render(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta);

    // LastLogTime := now (the log was cleared).
    void resetLastLogTime();
    std::int64_t lastLogTime() const { return m_lastLogTime; }

private:
    base::Clock& m_clock;
    const base::NameTables& m_tables;
    bool m_showTimes = false;
    bool m_showAccepts = false;
    std::int64_t m_lastLogTime;
};

} // namespace lumo::log
