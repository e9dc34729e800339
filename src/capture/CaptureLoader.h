#pragma once
#include "capture/CapturePlayer.h"
#include "capture/EventClock.h"
#include "log/LogWriter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lumo::base {
class Clock;
struct NameTables;
} // namespace lumo::base

namespace lumo::capture {

// A capture rendered as the log rendered it live: a log writer of its own on a clock that
// is held at each recorded event's time while the capture plays into it. Give the writer
// its sinks and its renderer's options, then load.
class CaptureLoader {
public:
    // clock: the one the held clock wraps; tables: the names the writer renders with.
    // Both must outlive the loader.
    CaptureLoader(base::Clock& clock, const base::NameTables& tables);

    log::LogWriter& writer() { return m_writer; }

    // Plays the capture at path into the writer: everything, or only its newest maxEvents
    // events (0: no limit). A recorded link failure goes to onLinkClosed, when given (it is
    // no log line). Throws base::FileError when the file cannot be read.
    CaptureLoad load(const std::string& path, std::uint64_t maxEvents = 0,
                     std::function<void(std::string_view)> onLinkClosed = {});

private:
    EventClock m_clock;
    log::LogWriter m_writer;
};

} // namespace lumo::capture
