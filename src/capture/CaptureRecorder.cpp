/*
 * Wraps a receive log. While recording, each event is stamped with the PC time and written to a
 * capture file, then passed on with the held clock set to that stamp, then released. In a ring, a
 * file that has reached its size is closed after the event, the next numbered one is opened, and
 * the oldest kept files past the limit are deleted. A failure leaves the writer closed, which ends
 * recording.
 */
#include "capture/CaptureRecorder.h"

#include "base/Clock.h"
#include "base/FileError.h"
#include "base/Utf8Path.h"
#include "bus/CaptureFile.h"
#include "capture/EventClock.h"
#include "log/MessageRenderer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace lumo::capture {

CaptureRecorder::CaptureRecorder(link::ReceiveLog& inner, base::Clock& clock, EventClock* heldClock)
    : m_inner(inner), m_clock(clock), m_held(heldClock), m_writer(clock)
{
}

std::string ringFileName(std::string_view name, std::uint64_t number, std::int64_t localMs)
{
    const base::LocalTime t = base::splitLocalMs(localMs);
    // Numbers get at least five digits, zero-padded: 42 gives "-00042-" followed by the local date
    // and time. A number above 99999 just grows wider.
    char tail[64];
    std::snprintf(tail, sizeof tail, "-%05llu-%04d-%02d-%02d-%02d%02d%02d", static_cast<unsigned long long>(number),
                  t.year, t.month, t.day, t.hour, t.minute, t.second);
    return std::string(name) + tail + std::string(bus::kCaptureExtension);
}

std::int64_t CaptureRecorder::startRing(const CaptureRing& ring, log::MessageRenderer* renderer)
{
    m_writer.close();
    std::error_code ec;
    // A folder that cannot be made is not reported here; start() then throws when the file cannot
    // be opened.
    std::filesystem::create_directories(base::pathFromUtf8(ring.folder), ec);
    m_ring = ring;
    m_ring.fileCount = std::max<std::size_t>(1, ring.fileCount);
    m_ringNumber = 1;
    m_ringFiles.clear();
    const std::string path = base::utf8FromPath(base::pathFromUtf8(ring.folder) /
                                                base::pathFromUtf8(ringFileName(ring.name, 1, m_clock.localTimeMs())));
    const std::int64_t startUs = start(path, renderer);
    // This is set only after start(), which clears m_inRing. If start() throws, the recorder is
    // left outside ring mode with no file listed.
    m_inRing = true;
    m_ringFiles.push_back(path);
    return startUs;
}

void CaptureRecorder::rotateIfFull()
{
    if (!m_inRing || !m_writer.isOpen() || m_writer.bytesWritten() < m_ring.fileBytes)
        return;
    m_writer.close();
    // After a failed close no new file is started, so recording() stays false.
    if (!m_writer.error().empty())
        return; // stopped: failure() tells why
    ++m_ringNumber;
    const std::string path = base::utf8FromPath(base::pathFromUtf8(m_ring.folder) /
                                                base::pathFromUtf8(ringFileName(m_ring.name, m_ringNumber, m_clock.localTimeMs())));
    try {
        m_writer.open(path, m_clock.utcTimeUs());
    } catch (const base::FileError& e) {
        // The writer is left closed, so recording stops and failure() returns this text.
        m_failure = e.what();
        return;
    }
    m_ringFiles.push_back(path);
    // This is a loop because setRingLimits may have lowered fileCount by more than one. Removal
    // errors are ignored.
    while (m_ringFiles.size() > m_ring.fileCount) {
        std::error_code ec;
        std::filesystem::remove(base::pathFromUtf8(m_ringFiles.front()), ec);
        m_ringFiles.pop_front();
    }
    if (m_onNewFile)
        m_onNewFile();
}

std::int64_t CaptureRecorder::start(const std::string& path, log::MessageRenderer* renderer)
{
    m_inRing = false;
    m_failure.clear();
    const std::int64_t startUs = m_clock.utcTimeUs();
    m_writer.open(path, startUs);
    if (renderer) {
        // With a held clock, resetLastLogTime takes exactly the start time written into the
        // header.
        if (m_held)
            m_held->hold(startUs);
        renderer->resetLastLogTime();
        release();
    }
    return startUs;
}

std::string CaptureRecorder::stop()
{
    m_writer.close();
    // This is read before m_failure is cleared, because failure() prefers it over the writer's
    // error.
    std::string error = failure();
    m_failure.clear();
    m_inRing = false;
    return error;
}

// The event's PC time; the held clock shows it to the log behind until release().
std::int64_t CaptureRecorder::stamp()
{
    const std::int64_t t = m_clock.utcTimeUs();
    if (m_held)
        m_held->hold(t);
    return t;
}

void CaptureRecorder::release()
{
    if (m_held)
        m_held->release();
}

void CaptureRecorder::LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta)
{
    if (!recording()) {
        m_inner.LogBusMessage(bytes, count, hwDelta);
        return;
    }
    // The event is written before the log behind sees it, and the clock stays held at the stamp
    // meanwhile. Rotation comes after release, so the event lands in the file that filled.
    m_writer.message(stamp(), bytes, count, hwDelta);
    m_inner.LogBusMessage(bytes, count, hwDelta);
    release();
    rotateIfFull();
}

void CaptureRecorder::AppendLogLine(std::string_view text)
{
    if (!recording()) {
        m_inner.AppendLogLine(text);
        return;
    }
    m_writer.text(bus::CaptureEvent::Kind::Status, stamp(), text);
    m_inner.AppendLogLine(text);
    release();
    rotateIfFull();
}

void CaptureRecorder::connectionLine(std::string_view text)
{
    if (!recording()) {
        m_inner.connectionLine(text);
        return;
    }
    m_writer.text(bus::CaptureEvent::Kind::Status, stamp(), text);
    m_writer.flush();
    m_inner.connectionLine(text);
    release();
    rotateIfFull();
}

void CaptureRecorder::linkClosed(std::string_view text)
{
    if (recording()) {
        // The clock is not held here: the log behind handles a link failure on the live clock.
        m_writer.text(bus::CaptureEvent::Kind::LinkLost, m_clock.utcTimeUs(), text);
        m_writer.flush();
    }
    m_inner.linkClosed(text);
    rotateIfFull();
}

} // namespace lumo::capture
