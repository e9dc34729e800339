/*
 * Replays a capture file event by event. Message events become series points through SampleTimes,
 * at local wall-clock time, and can optionally also feed a BusStatistics; status events feed only
 * the statistics. The reader's header flag and problem list are copied into the result at the end.
 * describeCaptureLoad reuses the capture module's wording by converting the result into its type.
 */
#include "overview/CaptureSeries.h"

#include "base/Clock.h"
#include "capture/CapturePlayer.h"
#include "overview/BusStatistics.h"
#include "overview/SampleTimes.h"
#include "overview/SeriesStore.h"

namespace lumo::overview {

CaptureSeriesLoad loadCaptureSeries(const std::string& path, SeriesStore& store, base::Clock& clock,
                                    BusStatistics* statistics)
{
    CaptureSeriesLoad load;
    bus::CaptureReader reader(path);
    bus::CaptureEvent event;
    SampleTimes times(store);
    while (reader.next(event)) {
        // Microseconds are truncated to whole milliseconds, so 1999 µs becomes 1 ms.
        const std::int64_t utcMs = event.utcUs / 1000;
        switch (event.kind) {
        case bus::CaptureEvent::Kind::Start:
            // A new recording: its first read has nothing to do with the last one's.
            times.finish();
            break;
        case bus::CaptureEvent::Kind::Message: {
            const std::int64_t local = clock.localMsFromUtcMs(utcMs);
            // The first and last times come from message events only; status events do not move
            // them.
            if (load.messages == 0)
                load.firstLocalMs = local;
            load.lastLocalMs = local;
            ++load.messages;
            times.add(event.bytes.data(), event.bytes.size(), local, event.hwDelta);
            if (statistics)
                statistics->addMessage(event.bytes.data(), event.bytes.size(), utcMs, local);
            break;
        }
        case bus::CaptureEvent::Kind::Status:
            if (statistics)
                statistics->addStatusLine(event.text, utcMs);
            break;
        case bus::CaptureEvent::Kind::LinkLost: break;
        }
    }
    // The final recording is closed here, just as each earlier one was closed at the next Start,
    // before the points are counted.
    times.finish();
    load.points = times.points();
    load.isCapture = reader.sawHeader();
    load.problems = reader.problems();
    load.problemCount = reader.problemCount();
    load.cutShort = reader.cutShort();
    return load;
}

std::string describeCaptureLoad(const CaptureSeriesLoad& load, std::size_t maxProblems)
{
    // Messages are passed as the event count; the caller decides whether the file was a capture at
    // all.
    capture::CaptureLoad said;
    said.isCapture = load.isCapture;
    said.events = load.messages;
    said.problems = load.problems;
    said.problemCount = load.problemCount;
    said.cutShort = load.cutShort;
    return capture::describeLoad(said, maxProblems);
}

} // namespace lumo::overview
