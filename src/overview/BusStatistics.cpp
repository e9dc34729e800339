/*
 * Keeps traffic statistics for each sender address and for the line as a whole, fed from the same
 * stream as the log. addMessage and addStatusLine update a fixed slot per address plus the line
 * totals and sliding counts. The first event fed fixes the start time. snapshot copies only the
 * slots marked seen and works out rates, ages and fade as of a given time, without changing any
 * state. reset clears every slot and total and restarts counting at the time it is given.
 */
#include "overview/BusStatistics.h"

#include "base/HexText.h"
#include "bus/BusMessage.h"
#include "bus/MessageValues.h"
#include "link/StatusLines.h"

#include <algorithm>

namespace lumo::overview {

namespace {
constexpr std::string_view kPlaceField = "Místo=";
} // namespace

// There is one slot for each possible byte value, so any sender byte indexes a slot directly. Each
// slot stores its own address so that reset can restore it.
BusStatistics::BusStatistics() : m_slots(256)
{
    for (std::size_t a = 0; a < m_slots.size(); ++a)
        m_slots[a].row.address = static_cast<std::uint8_t>(a);
}

void BusStatistics::touchStart(std::int64_t monoMs)
{
    // Only the first event fixes m_sinceMs. After a reset m_started is already true, so later
    // events leave the reset time in place.
    if (!m_started) {
        m_started = true;
        m_sinceMs = monoMs;
    }
}

void BusStatistics::addMessage(const std::uint8_t* bytes, std::size_t count, std::int64_t monoMs, std::int64_t wallMs)
{
    touchStart(monoMs);
    ++m_load.messages;
    m_load.bytes += count;
    m_lineBytes.add(monoMs, count);
    m_lineMessages.add(monoMs, 1);
    // A message of posOdkud bytes or fewer has no sender byte. It counts toward the line totals
    // and rates only.
    if (count <= bus::posOdkud)
        return;

    Slot& slot = m_slots[bytes[bus::posOdkud]];
    SenderRow& row = slot.row;
    slot.seen = true;
    const std::uint8_t kind = bytes[bus::posKind];
    // Kind codes of 17 or more fold into index 0, as does code 0 itself; a kind byte of 20 counts
    // in byKind[0].
    ++row.byKind[kind < kKindSlots ? kind : 0];
    ++row.messages;
    row.bytes += count;
    row.lastSeenMs = monoMs;
    row.lastSeenWallMs = wallMs;
    slot.recent.add(monoMs, 1);

    // A damaged message still counts in the sender's messages, bytes, rate and last-seen time;
    // only the device-type reading below is skipped.
    if (!bus::isIntactMessage(bytes, count)) {
        ++row.badMessages;
        return;
    }
    // A cfgID answer tells the sender's device type.
    if (kind == bus::kindConfigAnswer && bytes[bus::posDelka] > bus::posDevType + 2 &&
        bytes[bus::posSubCommand] == bus::subCfgId)
        row.devType = bus::reportedDevType(bytes[bus::posDevType], bytes[bus::posDevType + 1]);
}

// The line must begin with the collision prefix, and two hex digits must follow "Místo=". The
// digits "2A" give 2*16+10 = 42. A missing field, a line too short to hold both digits, or a
// non-hex digit all give nullopt.
std::optional<std::uint8_t> collisionPlace(std::string_view line)
{
    if (line.substr(0, link::status::kCollision.size()) != link::status::kCollision)
        return std::nullopt;
    const auto at = line.find(kPlaceField);
    if (at == std::string_view::npos || line.size() < at + kPlaceField.size() + 2)
        return std::nullopt;
    const int hi = base::hexDigitValue(line[at + kPlaceField.size()]);
    const int lo = base::hexDigitValue(line[at + kPlaceField.size() + 1]);
    if (hi < 0 || lo < 0)
        return std::nullopt;
    return static_cast<std::uint8_t>(hi * 16 + lo);
}

void BusStatistics::addStatusLine(std::string_view text, std::int64_t monoMs)
{
    namespace st = link::status;
    touchStart(monoMs);
    if (text == st::kBufferFull) {
        ++m_load.bufferFull;
    } else if (text == st::kShortCircuit) {
        ++m_load.shortCircuits;
    } else if (text == st::kReadError) {
        ++m_load.readErrors;
    } else if (text == st::kReset) {
        ++m_load.resets;
    } else if (text.substr(0, st::kCollision.size()) == st::kCollision) {
        ++m_load.collisions;
        if (const auto place = collisionPlace(text)) {
            Slot& slot = m_slots[*place];
            slot.seen = true;
            ++slot.row.collisions;
        }
    }
}

// With fadeAfterMs 10000, an age of 11000 gives (11000-10000)/2000 = 0.5, and an age of 13000
// gives 1.5, clamped to 1.
double fadeLevel(std::int64_t ageMs, std::int64_t fadeAfterMs)
{
    if (ageMs <= fadeAfterMs)
        return 0.0;
    return std::min(1.0, static_cast<double>(ageMs - fadeAfterMs) / static_cast<double>(kFadeSpanMs));
}

StatisticsSnapshot BusStatistics::snapshot(std::int64_t nowMs, std::int64_t fadeAfterMs) const
{
    StatisticsSnapshot s;
    s.nowMs = nowMs;
    // Before anything has been fed, counting is taken to start now.
    s.sinceMs = m_started ? m_sinceMs : nowMs;
    for (const Slot& slot : m_slots) {
        if (!slot.seen)
            continue;
        SenderRow row = slot.row;
        if (row.messages > 0) {
            row.ratePerSecond = slot.recent.perSecond(nowMs, kLongWindowMs, s.sinceMs);
            row.ageMs = std::max<std::int64_t>(0, nowMs - row.lastSeenMs);
        } else {
            // Named by collision reports only: silent since counting started.
            row.ageMs = std::max<std::int64_t>(0, nowMs - s.sinceMs);
        }
        row.fade = fadeLevel(row.ageMs, fadeAfterMs);
        s.senders.push_back(row);
    }
    s.load = m_load;
    s.load.bytesPerSecondShort = m_lineBytes.perSecond(nowMs, kShortWindowMs, s.sinceMs);
    s.load.bytesPerSecondLong = m_lineBytes.perSecond(nowMs, kLongWindowMs, s.sinceMs);
    // The percentage is the byte rate over the line's 5760 bytes a second; 2880 B/s gives 50.
    s.load.loadShort = 100.0 * s.load.bytesPerSecondShort / kLineBytesPerSecond;
    s.load.loadLong = 100.0 * s.load.bytesPerSecondLong / kLineBytesPerSecond;
    s.load.messagesPerSecondLong = m_lineMessages.perSecond(nowMs, kLongWindowMs, s.sinceMs);
    return s;
}

void BusStatistics::reset(std::int64_t nowMs)
{
    for (Slot& slot : m_slots) {
        const std::uint8_t address = slot.row.address;
        slot.row = SenderRow{};
        slot.row.address = address;
        slot.recent.clear();
        slot.seen = false;
    }
    m_load = BusLoad{};
    m_lineBytes.clear();
    m_lineMessages.clear();
    // Setting m_started here stops touchStart from replacing the reset time with the time of the
    // next event.
    m_started = true;
    m_sinceMs = nowMs;
}

} // namespace lumo::overview
