#pragma once
#include "bus/CaptureFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumo::link {
class ReceiveLog;
}
namespace lumo::log {
class MessageRenderer;
}

namespace lumo::capture {

class EventClock;

// Hands the events of a capture to a receive log the way the receive loop handed them
// on when they arrived: bus messages with their hardware delta, status lines, link
// failures. Meanwhile the clock that the log's renderer reads is held at each event's
// recorded time, so time lines and software deltas come out as they did live; the
// renderer's LastLogTime starts at the recording's start (header), as a freshly opened
// log's does.
class CapturePlayer {
public:
    // renderer: the one behind log (LastLogTime is moved at each header); may be null
    // when the log renders nothing.
    CapturePlayer(link::ReceiveLog& log, EventClock& clock, log::MessageRenderer* renderer);

    void play(const bus::CaptureEvent& event);
    // An event left out (an older part of a capture the view cannot hold): nothing is
    // shown, but the software delta's reference moves as it would have.
    void skip(const bus::CaptureEvent& event);

private:
    void moveReference();

    link::ReceiveLog& m_log;
    EventClock& m_clock;
    log::MessageRenderer* m_renderer;
    std::optional<std::int64_t> m_reference; // LastLogTime still to be set (UTC us)
};

// How a capture went into a log.
struct CaptureLoad {
    bool isCapture = false;       // a header of this version was found
    std::uint64_t events = 0;     // events handed on (messages, status lines, link failures)
    std::uint64_t leftOut = 0;    // older events left out: the log holds at most maxEvents
    std::uint64_t linksLost = 0;  // link failures among the events handed on
    std::vector<bus::CaptureProblem> problems; // lines skipped (the first ones)
    std::uint64_t problemCount = 0;
    bool cutShort = false;        // the file ends inside a line, left out
};

// Plays the capture at path: everything, or only its newest maxEvents events when it
// holds more (0: no limit). Throws base::FileError when the file cannot be read.
CaptureLoad loadCapture(const std::string& path, CapturePlayer& player, std::uint64_t maxEvents = 0);

// What a person should hear about a load: events left out, lines skipped, a cut last
// line (Czech, one item a line, at most maxProblems problem lines); "" when nothing.
std::string describeLoad(const CaptureLoad& load, std::size_t maxProblems = 10);

} // namespace lumo::capture
