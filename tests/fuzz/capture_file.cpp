// A capture file made from the input. Line by line: an event written back as the
// recorder writes it is one UTF-8 line that parses to the same event, and a message's
// bytes come from its own line. The file read whole: the reader gives exactly the events
// of the whole lines inside recordings of this version, in file order. Played into a
// log: the newest events are handed on in that order, each while the clock reads its
// recorded time, their texts without control characters, with time lines whose delta
// counts from the recording's start or the previous time line, as they were live.
#include "FuzzSupport.h"

#include "base/Clock.h"
#include "base/NameTables.h"
#include "base/ShownText.h"
#include "bus/BusMessage.h"
#include "bus/CaptureFile.h"
#include "capture/CapturePlayer.h"
#include "capture/EventClock.h"
#include "capture/WriterReceiveLog.h"
#include "log/LogSink.h"
#include "log/LogWriter.h"

#include <cstdio>
#include <fstream>
#include <optional>

namespace {

using namespace lumo;
using bus::CaptureEvent;
using bus::CaptureLineKind;

bool same(const CaptureEvent& a, const CaptureEvent& b)
{
    return a.kind == b.kind && a.utcUs == b.utcUs && a.hwDelta == b.hwDelta && a.bytes == b.bytes && a.text == b.text;
}

// The checks of one line on its own.
void checkLine(std::string_view line)
{
    CaptureEvent e;
    std::string detail;
    const CaptureLineKind kind = bus::parseCaptureLine(line, e, detail);
    if (kind == CaptureLineKind::Malformed || kind == CaptureLineKind::UnknownVersion) {
        FUZZ_CHECK(!detail.empty());
        FUZZ_CHECK(kind == CaptureLineKind::Malformed || detail != "1");
        return;
    }
    if (kind == CaptureLineKind::Ignored)
        return;
    FUZZ_CHECK(e.utcUs >= 0);
    FUZZ_CHECK((kind == CaptureLineKind::Header) == (e.kind == CaptureEvent::Kind::Start));
    switch (e.kind) {
    case CaptureEvent::Kind::Start:
        FUZZ_CHECK(e.bytes.empty() && e.text.empty() && e.hwDelta == -1);
        break;
    case CaptureEvent::Kind::Message:
        // Two digits and a space for every byte but the last.
        FUZZ_CHECK(!e.bytes.empty() && e.bytes.size() <= bus::kCaptureMaxMessageBytes);
        FUZZ_CHECK(3 * e.bytes.size() - 1 <= line.size());
        FUZZ_CHECK(e.hwDelta >= -1 && e.hwDelta <= 0xFFFF);
        FUZZ_CHECK(e.text.empty());
        break;
    case CaptureEvent::Kind::Status:
    case CaptureEvent::Kind::LinkLost:
        // An escape is longer than its byte.
        FUZZ_CHECK(!e.text.empty() && e.text.size() <= line.size());
        FUZZ_CHECK(e.bytes.empty() && e.hwDelta == -1);
        break;
    }

    std::string written;
    bus::appendCaptureEvent(written, e);
    FUZZ_CHECK(!written.empty() && written.back() == '\n');
    written.pop_back();
    FUZZ_CHECK(written.find('\n') == std::string::npos);
    FUZZ_CHECK(fuzz::isUtf8(written));
    CaptureEvent back;
    FUZZ_CHECK(bus::parseCaptureLine(written, back, detail) == kind);
    FUZZ_CHECK(same(back, e));
}

// What reading the whole file must give: the events (headers included) and the problem
// count, from the file's whole lines.
struct Expected {
    std::vector<CaptureEvent> events;
    std::uint64_t problems = 0;
    bool sawHeader = false;
    bool cutShort = false;
};

Expected expectedOf(std::string_view text)
{
    Expected x;
    bool inRecording = false, reported = false;
    std::size_t at = 0;
    for (auto nl = text.find('\n'); nl != std::string_view::npos; at = nl + 1, nl = text.find('\n', at)) {
        const std::string_view line = text.substr(at, nl - at);
        checkLine(line);
        CaptureEvent e;
        std::string detail;
        const CaptureLineKind kind = bus::parseCaptureLine(line, e, detail);
        if (kind == CaptureLineKind::Header) {
            inRecording = x.sawHeader = true;
            x.events.push_back(e);
        } else if (kind == CaptureLineKind::UnknownVersion) {
            // Reported once with every line up to the next header.
            inRecording = false;
            reported = true;
            ++x.problems;
        } else if (kind != CaptureLineKind::Ignored && !inRecording) {
            // Lines before the first header: reported once for all.
            x.problems += !reported;
            reported = true;
        } else if (kind == CaptureLineKind::Malformed) {
            ++x.problems;
        } else if (kind == CaptureLineKind::Event) {
            x.events.push_back(e);
        }
    }
    x.cutShort = at < text.size();
    return x;
}

// Records what the player hands on and when the clock says it happened, and passes it
// on to a log writer.
class RecordingLog final : public link::ReceiveLog {
public:
    RecordingLog(log::LogWriter& writer, base::Clock& clock) : m_out(writer), m_clock(clock) {}

    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override
    {
        CaptureEvent e;
        e.kind = CaptureEvent::Kind::Message;
        e.utcUs = m_clock.utcTimeUs();
        e.hwDelta = hwDelta;
        e.bytes.assign(bytes, bytes + count);
        played.push_back(std::move(e));
        m_out.LogBusMessage(bytes, count, hwDelta);
    }
    void AppendLogLine(std::string_view text) override
    {
        played.push_back(textEvent(CaptureEvent::Kind::Status, text));
        m_out.AppendLogLine(text);
    }
    void ScrollToEnd() override { m_out.ScrollToEnd(); }
    void linkClosed(std::string_view text) override
    {
        played.push_back(textEvent(CaptureEvent::Kind::LinkLost, text));
        m_out.linkClosed(text);
    }

    std::vector<CaptureEvent> played;

private:
    CaptureEvent textEvent(CaptureEvent::Kind kind, std::string_view text)
    {
        CaptureEvent e;
        e.kind = kind;
        e.utcUs = m_clock.utcTimeUs();
        e.text.assign(text);
        return e;
    }

    capture::WriterReceiveLog m_out;
    base::Clock& m_clock;
};

class LineSink final : public log::LogSink {
public:
    void writeLine(const log::CutLine& line) override
    {
        FUZZ_CHECK(!line.text.empty());
        FUZZ_CHECK(line.text.find_first_of("\r\n") == std::string::npos);
        FUZZ_CHECK(line.text.find(log::TextMarker) == std::string::npos);
        FUZZ_CHECK(fuzz::isUtf8(line.text));
        lines.push_back(line.text);
    }
    void clearLog() override {}
    std::vector<std::string> lines;
};

// "h:nn:ss.zzz" of a time in ms (the clock's zone is UTC), calendar left out.
std::string clockText(std::int64_t ms)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, " %d:%02d:%02d.%03d ", static_cast<int>(ms / 3'600'000 % 24),
                  static_cast<int>(ms / 60'000 % 60), static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    return buf;
}

// The file for every input.
std::string capturePath() { return (fuzz::ownFolder("capture") / "capture.lumocap").string(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::uint8_t flags = in.byte();
    const bool showTimes = flags & 1, showAccepts = flags & 2;
    // The log holds everything, or (bit 5) only the newest 0 to 7 events, 0 meaning all:
    // a file that may hold more is then read twice.
    const std::uint64_t maxEvents = (flags & 32) ? (flags >> 2) & 7 : 0;
    const auto rest = in.rest();
    const std::string text(rest.begin(), rest.end());
    const Expected x = expectedOf(text);
    std::ofstream(capturePath(), std::ios::binary | std::ios::trunc) << text;

    // Read and played into a log on a clock held at the recorded times.
    static const base::NameTables tables;
    base::VirtualClock inner;
    inner.setLocalBaseMs(1'700'000'000'000);
    capture::EventClock clock(inner);
    log::LogWriter writer(clock, tables);
    writer.renderer().setShowTimes(showTimes);
    writer.renderer().setShowAccepts(showAccepts);
    LineSink sink;
    writer.setLogSink(&sink);
    RecordingLog recording(writer, clock);
    capture::CapturePlayer player(recording, clock, &writer.renderer());
    const capture::CaptureLoad load = capture::loadCapture(capturePath(), player, maxEvents);
    FUZZ_CHECK(!clock.held());

    std::vector<const CaptureEvent*> events;
    for (const auto& e : x.events)
        if (e.kind != CaptureEvent::Kind::Start)
            events.push_back(&e);
    const std::uint64_t handed = maxEvents > 0 ? std::min<std::uint64_t>(maxEvents, events.size()) : events.size();
    FUZZ_CHECK(load.events == handed);
    FUZZ_CHECK(load.leftOut == events.size() - handed);
    FUZZ_CHECK(recording.played.size() == handed);
    FUZZ_CHECK(load.isCapture == x.sawHeader);
    FUZZ_CHECK(load.cutShort == x.cutShort);
    FUZZ_CHECK(load.problemCount == x.problems);
    FUZZ_CHECK(load.problems.size() == std::min<std::uint64_t>(x.problems, bus::CaptureReader::kMaxKeptProblems));
    std::uint64_t lost = 0;
    for (std::size_t i = 0; i < handed; ++i) {
        const CaptureEvent& want = *events[events.size() - handed + i];
        CaptureEvent got = recording.played[i];
        // A text is shown with its control characters and the bytes that are no UTF-8 as
        // \xNN, everything else as read.
        for (char c : got.text)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        FUZZ_CHECK(got.text == base::shownText(want.text));
        got.text = want.text;
        FUZZ_CHECK(same(got, want));
        lost += want.kind == CaptureEvent::Kind::LinkLost;
    }
    FUZZ_CHECK(load.linksLost == lost);

    // The lines of the log: a time line and a message line for every message shown, one
    // line for a status line that is not blank, nothing for a link failure. A time line's delta counts from
    // the reference: the recording's start, or the last message that showed a time line
    // (left-out ones included).
    std::size_t line = 0, left = 0;
    std::optional<std::int64_t> referenceMs;
    for (const auto& e : x.events) {
        const std::int64_t ms = e.utcUs / 1000;
        const bool playedNow = e.kind != CaptureEvent::Kind::Start && left++ >= events.size() - handed;
        const bool hidden = e.kind == CaptureEvent::Kind::Message && !showAccepts && e.bytes[0] == bus::kindAccept;
        if (e.kind == CaptureEvent::Kind::Start)
            referenceMs = ms;
        if (e.kind != CaptureEvent::Kind::Message || hidden || !showTimes) {
            if (playedNow && e.kind == CaptureEvent::Kind::Message && !hidden)
                ++line;
            // A status text of nothing but spaces shows nothing, as it would live.
            const bool blank = e.text.find_first_not_of(' ') == std::string::npos;
            if (playedNow && e.kind == CaptureEvent::Kind::Status && !blank)
                ++line;
            continue;
        }
        FUZZ_CHECK(referenceMs);
        if (playedNow) {
            FUZZ_CHECK(line + 1 < sink.lines.size());
            const std::string& t = sink.lines[line];
            FUZZ_CHECK(t.rfind("t=", 0) == 0);
            FUZZ_CHECK(t.find(clockText(ms)) != std::string::npos);
            const bool hw = e.hwDelta >= 0 && e.hwDelta != 65535;
            const std::int64_t delta = hw ? e.hwDelta : ms > *referenceMs ? ms - *referenceMs : *referenceMs - ms;
            const std::string tail = (hw ? "HWDelta=" : "SWDelta=") + std::to_string(delta);
            FUZZ_CHECK(t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0);
            line += 2;
        }
        referenceMs = ms;
    }
    FUZZ_CHECK(line == sink.lines.size());
    return 0;
}
