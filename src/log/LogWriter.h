#pragma once
#include "log/MessageRenderer.h"
#include "log/RunCutter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumo::base {
class Clock;
struct NameTables;
} // namespace lumo::base

namespace lumo::log {

class LogDocument;
class LogSink;

enum class AppendMode {
    Live,    // received traffic and status lines
    Rebuild, // the filter rebuild: the filtered view only
};

// The views a line goes to.
using LineFlags = unsigned;
constexpr LineFlags lfLog = 1;      // the log view (Vypis)
constexpr LineFlags lfFiltered = 2; // the filtered view (Filtred)

// AppendLogLine and what surrounds it: renders received messages, cuts each line once
// and routes it by its LineFlags to the log sink and the filtered sink; owns the filter
// state. The window and the CLI monitor both drive the traffic log through it.
class LogWriter {
public:
    LogWriter(base::Clock& clock, const base::NameTables& tables);

    void setLogSink(LogSink* sink) { m_log = sink; }
    void setFilteredSink(LogSink* sink) { m_filtered = sink; }
    LogSink* logSink() const { return m_log; }
    LogSink* filteredSink() const { return m_filtered; }

    MessageRenderer& renderer() { return m_renderer; }

    // "Filtr" ticked: live lines that contain the filter text also reach the filtered sink.
    void setFilterEnabled(bool on) { m_filterOn = on; }
    bool filterEnabled() const { return m_filterOn; }
    // Exact, case-sensitive byte comparison; an empty filter text matches no line.
    void setFilterText(std::string text) { m_filterText = std::move(text); }
    const std::string& filterText() const { return m_filterText; }

    LineFlags lineFlags(std::string_view text, AppendMode mode) const;

    // One finished line (a status text, a time line or a message line). Empty text
    // does nothing.
    void AppendLogLine(std::string_view text, AppendMode mode = AppendMode::Live);

    // One received bus message: the optional time line, then the message line, both in
    // live mode. bytes[0 .. count-1] are the bytes received; hwDelta as reported just
    // before it (kNoHwDelta when none).
    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta);

    // A message this program sent, bytes as they went on the wire, in live mode (nothing
    // while the renderer's "Vyslané" is off).
    void LogSentMessage(const std::uint8_t* bytes, std::size_t count, int repeatCount);

    // The filtered sink emptied and refilled from the log's lines in rebuild mode.
    void rebuildFiltered(const LogDocument& log);

    // "Smazat": empties the log sink, moves LastLogTime to now and starts the time
    // column's counting anew.
    void clearLog();

private:
    MessageRenderer m_renderer;
    RunCutter m_cutter;
    CutLine m_cut;
    LogSink* m_log = nullptr;
    LogSink* m_filtered = nullptr;
    bool m_filterOn = false;
    std::string m_filterText;
};

} // namespace lumo::log
