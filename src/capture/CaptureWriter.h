#pragma once
#include "bus/CaptureFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace lumo::base {
class Clock;
}

namespace lumo::capture {

// The file a writer makes: a capture file (.lumocap) or pcapng (capture/PcapngFile.h).
enum class CaptureFormat { Text, Pcapng };

// Writes a capture file as a stream: events are formatted into memory and handed to the
// operating system when the oldest of them has waited kFlushIntervalMs, or when
// kFlushBytes have gathered, so a crash loses at most that much and a day of traffic
// needs no day's memory. After a write error it writes nothing more and keeps the
// error's text; it never throws once the file is open.
class CaptureWriter {
public:
    static constexpr std::int64_t kFlushIntervalMs = 500;
    static constexpr std::size_t kFlushBytes = 256 * 1024;

    // clock: times the flushes (tickMs).
    explicit CaptureWriter(base::Clock& clock);
    ~CaptureWriter();
    CaptureWriter(const CaptureWriter&) = delete;
    CaptureWriter& operator=(const CaptureWriter&) = delete;

    // The format of the next open(); pcapng's header names the program writing
    // (application) and the configurator received from.
    void setFormat(CaptureFormat format, std::string application = {}, std::string configurator = {});
    CaptureFormat format() const { return m_format; }

    // Creates (or replaces) the file and writes its header at once. Throws
    // base::FileError when the file cannot be created or written.
    void open(const std::string& path, std::int64_t startUtcUs);
    bool isOpen() const { return m_file != nullptr; }
    const std::string& path() const { return m_path; }

    void message(std::int64_t utcUs, const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta);
    // kind: Status or LinkLost.
    void text(bus::CaptureEvent::Kind kind, std::int64_t utcUs, std::string_view text);

    // Hands the gathered events to the system when the oldest has waited long enough.
    void flushIfDue();
    // Hands them over now.
    void flush();
    // Flushes and closes. Afterwards error() tells whether everything was written.
    void close();

    // The first write error ("" while all went well); the file is closed after it.
    const std::string& error() const { return m_error; }
    std::uint64_t eventsWritten() const { return m_events; }
    // Bytes of the file so far, header included (handed to the system or still waiting).
    std::uint64_t bytesWritten() const { return m_bytes + m_pending.size(); }

private:
    void appended();
    void fail(int err);

    base::Clock& m_clock;
    CaptureFormat m_format = CaptureFormat::Text;
    std::string m_application;
    std::string m_configurator;
    std::string m_path;
    std::FILE* m_file = nullptr;
    std::string m_pending;
    std::int64_t m_pendingSinceMs = 0;
    std::string m_error;
    std::uint64_t m_events = 0;
    std::uint64_t m_bytes = 0; // handed to the system
};

} // namespace lumo::capture
