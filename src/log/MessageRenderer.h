#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The mark a damaged message gets right behind its check field; nothing for an intact
// one (Delka 6..255, all its bytes received, the check byte equal to their sum):
//   "≠0F"                the check byte differs from the sum of the bytes before it (0F)
//   " (přijato 7 z 11 B)" fewer bytes arrived than Delka counts (" (přijato 3 B)": not
//                         even Delka); the check field then reads "CRC=??"
//   " (Delka < 6)"       Delka counts fewer bytes than a message has (after a "≠HH"
//                         when its check byte is wrong too)
// Appends to out.
void appendDamageMark(const std::uint8_t* bytes, std::size_t count, std::string& out);

// The time at the start of a message line ("Čas na řádku"), in brackets.
enum class TimeColumn {
    Off,
    Absolute, // "[14.12.2026 09:05:03.042] "
    Relative, // "[+0:00:12.345] " since the first message of the log
    Delta,    // "[Δ0.250] " seconds since the previous message of the log
    // (Relative and Delta count every message shown since the last clear, also those
    // shown while the column was off.)
};

// How a sent message begins its line: "Vysláno 14.12. 9:05:03.042 ×5 " (the time left
// out when a time column stands before it), then the message as received ones read.
inline constexpr std::string_view kSentPrefix = "Vysláno ";
inline constexpr std::string_view kRepeatSign = "×";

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
    void setShowSent(bool on) { m_showSent = on; }       // "Vyslané": own messages in the log
    // Damaged messages get their mark (appendDamageMark); off, every line reads exactly
    // as renderMessageLine writes it.
    void setMarkDamaged(bool on) { m_markDamaged = on; }
    void setTimeColumn(TimeColumn c) { m_timeColumn = c; }
    bool showTimes() const { return m_showTimes; }
    bool showAccepts() const { return m_showAccepts; }
    bool showSent() const { return m_showSent; }
    bool markDamaged() const { return m_markDamaged; }
    TimeColumn timeColumn() const { return m_timeColumn; }

    // The lines for one message. hwDelta is the configurator's time report that came
    // just before it (kNoHwDelta when none). Moves LastLogTime on after a time line.
    RenderedMessage render(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta);

    // The line of a message this program sent with the given repeat count: the time
    // column (when on), kSentPrefix, the time (when no column), "×5 ", then the message
    // line of its bytes as they went on the wire. Empty while "Vyslané" is off. Counts
    // as a message for the relative and delta time columns; writes no time line.
    std::string renderSent(const std::uint8_t* bytes, std::size_t count, int repeatCount);

    // LastLogTime := now (the next time line counts from here; a recording starts).
    void resetLastLogTime();
    // The log was cleared: the relative and delta columns count from the next message.
    void restartTimeColumn();
    std::int64_t lastLogTime() const { return m_lastLogTime; }

private:
    base::Clock& m_clock;
    const base::NameTables& m_tables;
    bool m_showTimes = false;
    bool m_showAccepts = false;
    bool m_showSent = true;
    bool m_markDamaged = false;
    TimeColumn m_timeColumn = TimeColumn::Off;
    std::int64_t m_lastLogTime;
    // Local ms of the first and of the latest message of the log; -1 before the first.
    std::int64_t m_firstMessageTime = -1;
    std::int64_t m_previousMessageTime = -1;

    // Notes the time of a message shown, then writes its column (when on).
    void appendTimeColumn(std::int64_t now, std::string& out);
    // The message line, with its damage mark when marking is on.
    void appendMessageLine(const std::uint8_t* bytes, std::size_t count, std::string& out) const;
};

} // namespace lumo::log
