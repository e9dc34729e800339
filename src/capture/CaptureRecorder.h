#pragma once
#include "capture/CaptureWriter.h"
#include "link/ReceiveLog.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace lumo::base {
class Clock;
}
namespace lumo::log {
class MessageRenderer;
}

namespace lumo::capture {

class EventClock;

// A ring of capture files for a recording without end: files of at most about fileBytes
// each in folder, named "<name>-00001-2026-12-16-080000.lumocap" (the file's number in
// the ring and its local start time); when one is full the next is started, and of the
// files this recording made only the newest fileCount are kept. Each file is a complete
// capture with its own header.
struct CaptureRing {
    static constexpr std::uint64_t kDefaultFileMegabytes = 100;
    static constexpr int kDefaultFileCount = 10;
    std::string folder;
    std::string name = "zaznam";
    std::uint64_t fileBytes = kDefaultFileMegabytes * 1'000'000;
    std::size_t fileCount = kDefaultFileCount;
};

// The name of the ring's file number at the local time given (ms).
std::string ringFileName(std::string_view name, std::uint64_t number, std::int64_t localMs);

// The receive loop's log with a recorder in front: while recording, every bus message,
// status line and link failure is stamped with the PC time and written to a capture file
// before it goes on to the log behind, which shows it as always. Not recording, it only
// passes things on.
class CaptureRecorder final : public link::ReceiveLog {
public:
    // inner: the log that shows the traffic; it must outlive the recorder. clock: stamps
    // the events (utcTimeUs) and times the flushes. heldClock: when the log behind renders
    // on it, it is held at each event's stamp while the event passes, so that the time
    // lines show to the millisecond what the file keeps.
    CaptureRecorder(link::ReceiveLog& inner, base::Clock& clock, EventClock* heldClock = nullptr);

    // The format of the next start() (a capture file unless told).
    void setFormat(CaptureFormat format, std::string application = {}, std::string configurator = {})
    {
        m_writer.setFormat(format, std::move(application), std::move(configurator));
    }

    // Starts recording into path (created or replaced); gives the start time written into
    // the header (UTC microseconds). Throws base::FileError when the file cannot be made.
    // renderer (with a held clock): its LastLogTime moves to the start, where a capture
    // played back starts counting the software delta, so that both logs agree from the
    // first time line on.
    std::int64_t start(const std::string& path, log::MessageRenderer* renderer = nullptr);
    // Starts recording into a ring of files (see CaptureRing), the folder made when
    // missing; as start() otherwise. Throws base::FileError when the first file cannot be
    // made. A file of the ring that cannot be made later stops the recording (failure()).
    std::int64_t startRing(const CaptureRing& ring, log::MessageRenderer* renderer = nullptr);
    bool inRing() const { return m_inRing; }
    const CaptureRing& ring() const { return m_ring; }
    // A ring's size of a file and number of files, changed while it records: they apply
    // from the next file on.
    void setRingLimits(std::uint64_t fileBytes, std::size_t fileCount)
    {
        m_ring.fileBytes = fileBytes;
        m_ring.fileCount = fileCount > 0 ? fileCount : 1;
    }
    // The ring's files still kept, oldest first; the last one is being written.
    const std::deque<std::string>& ringFiles() const { return m_ringFiles; }
    // Called after the ring moved on to a new file (and removed the oldest).
    void setOnNewFile(std::function<void()> f) { m_onNewFile = std::move(f); }

    // Stops and closes the file; "" when everything was written, else the error's text.
    std::string stop();
    // Recording and writing well. A write error stops the recording: then this is false
    // and failure() tells why until start() or stop().
    bool recording() const { return m_writer.isOpen(); }
    const std::string& failure() const { return m_failure.empty() ? m_writer.error() : m_failure; }
    const std::string& path() const { return m_writer.path(); }
    std::uint64_t eventsRecorded() const { return m_writer.eventsWritten(); }

    // Call now and then (every receive tick, or a timer): hands what waited long enough
    // to the system, so that a quiet bus still finds its last events on disk.
    void flushIfDue() { m_writer.flushIfDue(); }
    // Hands everything recorded so far to the system now.
    void flush() { m_writer.flush(); }

    // link::ReceiveLog
    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override;
    void AppendLogLine(std::string_view text) override;
    void ScrollToEnd() override { m_inner.ScrollToEnd(); }
    // Written and flushed at once: the file ends with it even if the program ends while
    // the box is shown.
    void linkClosed(std::string_view text) override;
    // Recorded as a status line (a `link` line) and flushed at once, as a link failure
    // is; then passed on as what it is.
    void connectionLine(std::string_view text) override;

private:
    std::int64_t stamp();
    void release();
    // In a ring: the next file once this one is full.
    void rotateIfFull();

    link::ReceiveLog& m_inner;
    base::Clock& m_clock;
    EventClock* m_held;
    CaptureWriter m_writer;
    bool m_inRing = false;
    CaptureRing m_ring;
    std::uint64_t m_ringNumber = 0;
    std::deque<std::string> m_ringFiles;
    std::function<void()> m_onNewFile;
    std::string m_failure; // a ring file that could not be made
};

} // namespace lumo::capture
