#pragma once
#include "log/LogAttributes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::log {

// One coloured run of a line: the text from the previous entry's end (or column 0)
// up to end is drawn in attr. Columns count bytes of the line's UTF-8 text.
struct RunEntry {
    std::uint32_t end;
    Attr attr;
    bool operator==(const RunEntry&) const = default;
};

// A line as the views hold it: the shown text (markers removed, single spaces between
// the runs of a message line) and its ordered entries.
struct CutLine {
    std::string text;
    std::vector<RunEntry> entries;

    void clear()
    {
        text.clear();
        entries.clear();
    }
    // The run i as shown, spaces included.
    std::string_view runText(std::size_t i) const;
};

enum class LineKind { Status, DeviceKey, Time, Sent, Message };

// The kind of a line handed to AppendLogLine, decided on the text as given (after a
// time column, which cut() takes off first).
LineKind lineKindOf(std::string_view text);

// Cuts lines into coloured runs (the reading part of AppendLogLine). Keeps scratch
// buffers between calls, so one cutter per writer.
class RunCutter {
public:
    // The shown text and entries of one line; an empty text gives an empty result.
    // Bytes that are not well-formed UTF-8 are shown as U+FFFD.
    void cut(std::string_view text, CutLine& out);
    CutLine cut(std::string_view text)
    {
        CutLine out;
        cut(text, out);
        return out;
    }

private:
    std::string m_valid;
};

// One line per run: the attribute's name ("fmtPrikaz" ...), a tab, and the run's text
// without leading or trailing spaces.
std::string describeRuns(const CutLine& line);

} // namespace lumo::log
