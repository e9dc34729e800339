#include "capture/CaptureRecorder.h"

#include "base/Clock.h"
#include "capture/EventClock.h"
#include "log/MessageRenderer.h"

namespace lumo::capture {

CaptureRecorder::CaptureRecorder(link::ReceiveLog& inner, base::Clock& clock, EventClock* heldClock)
    : m_inner(inner), m_clock(clock), m_held(heldClock), m_writer(clock)
{
}

std::int64_t CaptureRecorder::start(const std::string& path, log::MessageRenderer* renderer)
{
    const std::int64_t startUs = m_clock.utcTimeUs();
    m_writer.open(path, startUs);
    if (renderer) {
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
    std::string error = m_writer.error();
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
    m_writer.message(stamp(), bytes, count, hwDelta);
    m_inner.LogBusMessage(bytes, count, hwDelta);
    release();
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
}

void CaptureRecorder::linkClosed(std::string_view text)
{
    if (recording()) {
        m_writer.text(bus::CaptureEvent::Kind::LinkLost, m_clock.utcTimeUs(), text);
        m_writer.flush();
    }
    m_inner.linkClosed(text);
}

} // namespace lumo::capture
