/*
 * Replays capture events into a receive log while holding an event clock at each event's recorded
 * time. loadCapture reads the file, first counting it when needed, and feeds each event to play or
 * skip. A Start (header) event only stores a pending reference, which moveReference hands to the
 * renderer's LastLogTime before the next played event. describeLoad turns the resulting counts and
 * problems into Czech text.
 */
#include "capture/CapturePlayer.h"

#include "base/ShownText.h"
#include "bus/BusMessage.h"
#include "capture/EventClock.h"
#include "link/ReceiveLog.h"
#include "log/MessageRenderer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace lumo::capture {

namespace {
// The shortest event line ("0.000000 msg 00", "0.000000 link x" and their line end): a
// file smaller than maxEvents times this cannot hold more than maxEvents events.
constexpr std::uint64_t kShortestEventLine = 16;

bool isEvent(const bus::CaptureEvent& e) { return e.kind != bus::CaptureEvent::Kind::Start; }

// Groups digits in threes from the right: 1234567 gets a space before index 1 and index 4, giving
// "1 234 567".
std::string grouped(std::uint64_t n)
{
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ' ';
        out += digits[i];
    }
    return out;
}
} // namespace

CapturePlayer::CapturePlayer(link::ReceiveLog& log, EventClock& clock, log::MessageRenderer* renderer)
    : m_log(log), m_clock(clock), m_renderer(renderer)
{
}

void CapturePlayer::moveReference()
{
    if (!m_reference)
        return;
    // The renderer reads the held clock, so holding it at the reference makes resetLastLogTime
    // take that time. The pending reference is dropped with or without a renderer.
    if (m_renderer) {
        m_clock.hold(*m_reference);
        m_renderer->resetLastLogTime();
        m_clock.release();
    }
    m_reference.reset();
}

void CapturePlayer::skip(const bus::CaptureEvent& e)
{
    using Kind = bus::CaptureEvent::Kind;
    if (e.kind == Kind::Start) {
        m_reference = e.utcUs;
    } else if (e.kind == Kind::Message && m_renderer && m_renderer->showTimes()) {
        // A message that would have been shown would have written a time line.
        const bool hidden = !m_renderer->showAccepts() && !e.bytes.empty() && e.bytes[0] == bus::kindAccept;
        // Only a message that would have written a time line moves the reference. When times are
        // not shown, or for a hidden accept, the pending reference stays.
        if (!hidden)
            m_reference = e.utcUs;
    }
}

void CapturePlayer::play(const bus::CaptureEvent& e)
{
    using Kind = bus::CaptureEvent::Kind;
    if (e.kind == Kind::Start) {
        // This is deferred: the header time reaches the renderer just before the next played
        // event.
        m_reference = e.utcUs;
        return;
    }
    // moveReference holds and releases the clock itself, so it must run before the hold at this
    // event's time.
    moveReference();
    m_clock.hold(e.utcUs);
    switch (e.kind) {
    case Kind::Message:
        m_log.LogBusMessage(e.bytes.data(), e.bytes.size(), e.hwDelta);
        break;
    case Kind::Status:
        m_log.AppendLogLine(base::shownText(e.text));
        break;
    case Kind::LinkLost:
        m_log.linkClosed(base::shownText(e.text));
        break;
    case Kind::Start:
        break;
    }
    m_log.ScrollToEnd();
    m_clock.release();
}

CaptureLoad loadCapture(const std::string& path, CapturePlayer& player, std::uint64_t maxEvents)
{
    CaptureLoad load;
    bus::CaptureEvent event;

    // Only a file that may hold more than the log takes is counted first.
    std::uint64_t skip = 0;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // Counting costs an extra read of the whole file. It runs only when the size is unknown or the
    // file could exceed the limit. With maxEvents 1000, a 10000-byte file (625 shortest lines) is
    // read once, while a 20000-byte one (1250) is counted; 1100 events there give skip 100.
    if (maxEvents > 0 && (ec || size / kShortestEventLine > maxEvents)) {
        bus::CaptureReader counter(path);
        std::uint64_t total = 0;
        while (counter.next(event))
            total += isEvent(event) ? 1 : 0;
        skip = total > maxEvents ? total - maxEvents : 0;
    }

    bus::CaptureReader reader(path);
    while (reader.next(event)) {
        // Start events are neither counted nor skipped, so every header still reaches the player
        // and sets its reference.
        if (isEvent(event) && load.leftOut < skip) {
            ++load.leftOut;
            player.skip(event);
            continue;
        }
        if (isEvent(event)) {
            ++load.events;
            if (event.kind == bus::CaptureEvent::Kind::LinkLost)
                ++load.linksLost;
        }
        player.play(event);
    }
    load.isCapture = reader.sawHeader();
    load.problems = reader.problems();
    load.problemCount = reader.problemCount();
    load.cutShort = reader.cutShort();
    return load;
}

std::string describeLoad(const CaptureLoad& load, std::size_t maxProblems)
{
    std::string out;
    if (load.leftOut > 0)
        out += "Záznam má " + grouped(load.leftOut + load.events) + " událostí, výpis jich pojme " +
               grouped(load.events) + "; načteno je posledních " + grouped(load.events) + ".\n";
    if (load.problemCount > 0) {
        out += "Přeskočené řádky:\n";
        const std::size_t shown = std::min<std::size_t>(maxProblems, load.problems.size());
        for (std::size_t i = 0; i < shown; ++i)
            out += load.problems[i].text + "\n";
        if (load.problemCount > shown)
            out += "… a " + grouped(load.problemCount - shown) + " dalších.\n";
    }
    if (load.cutShort)
        out += "Poslední řádek je neúplný (nahrávání bylo přerušeno); načteno je vše před ním.\n";
    // Every item ends in a newline; only the last one is dropped.
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace lumo::capture
