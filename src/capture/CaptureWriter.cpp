/*
 * Formats capture events into an in-memory buffer and writes them to one open file in batches.
 * open() resets the counters, creates the file and writes the chosen format's header at once.
 * message() and text() append to m_pending, and when the buffer is empty they note the tick of
 * this first event. appended() flushes once kFlushBytes are gathered, and flushIfDue(), called
 * from outside, flushes once the oldest event has waited long enough. A write error goes through
 * fail(), which keeps the error text and closes the file, so every later call does nothing.
 */
#include "capture/CaptureWriter.h"

#include "base/Clock.h"
#include "base/FileError.h"
#include "base/Utf8Path.h"
#include "capture/PcapngFile.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace lumo::capture {

// The extra 1024 bytes leave room for the event that carries the buffer past the flush threshold,
// so gathering up to a flush usually needs no reallocation.
CaptureWriter::CaptureWriter(base::Clock& clock) : m_clock(clock) { m_pending.reserve(kFlushBytes + 1024); }

CaptureWriter::~CaptureWriter() { close(); }

void CaptureWriter::setFormat(CaptureFormat format, std::string application, std::string configurator)
{
    m_format = format;
    m_application = std::move(application);
    m_configurator = std::move(configurator);
}

void CaptureWriter::open(const std::string& path, std::int64_t startUtcUs)
{
    // A writer that is already open finishes its previous file first; that file's error is then
    // discarded by the next line.
    close();
    m_error.clear();
    m_events = 0;
    m_bytes = 0;
    m_path = path;
    m_file = base::openFile(base::pathFromUtf8(path), "wb");
    if (!m_file)
        throw base::FileError("Záznam " + path + " nelze vytvořit: " + std::strerror(errno));
    m_pending.clear();
    if (m_format == CaptureFormat::Pcapng)
        appendPcapngHeader(m_pending, m_application, m_configurator);
    else
        bus::appendCaptureHeader(m_pending, startUtcUs);
    // flush() reports failure through m_error rather than throwing, so open() turns a failed
    // header write into the exception here.
    flush();
    if (!m_error.empty())
        throw base::FileError(m_error);
}

void CaptureWriter::appended()
{
    ++m_events;
    if (m_pending.size() >= kFlushBytes)
        flush();
}

void CaptureWriter::message(std::int64_t utcUs, const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta)
{
    if (!m_file || count == 0)
        return;
    // Only the first event into an empty buffer sets the time, so later events do not push back
    // the deadline of the oldest one.
    if (m_pending.empty())
        m_pendingSinceMs = m_clock.tickMs();
    if (m_format == CaptureFormat::Pcapng)
        appendPcapngMessage(m_pending, utcUs, bytes, count, hwDelta);
    else
        bus::appendCaptureMessage(m_pending, utcUs, bytes, count, hwDelta);
    appended();
}

void CaptureWriter::text(bus::CaptureEvent::Kind kind, std::int64_t utcUs, std::string_view text)
{
    if (!m_file || text.empty())
        return;
    if (m_pending.empty())
        m_pendingSinceMs = m_clock.tickMs();
    if (m_format == CaptureFormat::Pcapng)
        appendPcapngText(m_pending, kind, utcUs, text);
    else
        bus::appendCaptureText(m_pending, kind, utcUs, text);
    appended();
}

void CaptureWriter::flushIfDue()
{
    // Example: pending since tick 1000, a call at 1499 does nothing and a call at 1500 writes.
    if (m_file && !m_pending.empty() && m_clock.tickMs() - m_pendingSinceMs >= kFlushIntervalMs)
        flush();
}

void CaptureWriter::flush()
{
    if (!m_file)
        return;
    // A short write fails the whole flush, and m_bytes is not increased for it.
    if (!m_pending.empty() && std::fwrite(m_pending.data(), 1, m_pending.size(), m_file) != m_pending.size()) {
        fail(errno);
        return;
    }
    m_bytes += m_pending.size();
    m_pending.clear();
    if (std::fflush(m_file) != 0)
        fail(errno);
}

void CaptureWriter::fail(int err)
{
    // fwrite may fail without setting errno; EIO then gives the message a reason.
    m_error = "Zápis záznamu " + m_path + " selhal: " + std::strerror(err != 0 ? err : EIO);
    std::fclose(m_file);
    m_file = nullptr;
    m_pending.clear();
}

void CaptureWriter::close()
{
    if (!m_file)
        return;
    flush();
    // m_file is checked again because flush() may have failed and closed it already; only the
    // first error is kept.
    if (m_file && std::fclose(m_file) != 0 && m_error.empty())
        m_error = "Zápis záznamu " + m_path + " selhal: " + std::strerror(errno);
    m_file = nullptr;
}

} // namespace lumo::capture
