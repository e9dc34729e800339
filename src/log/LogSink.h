#pragma once

namespace lumo::log {

struct CutLine;

// Where a finished log line goes: the log views in the window, a terminal or a file in
// the CLI. AppendLogLine cuts a line once and hands it to every target.
class LogSink {
public:
    virtual ~LogSink() = default;
    // One line, already cut into runs; the sink starts a new line after it.
    virtual void writeLine(const CutLine& line) = 0;
    // Removes everything written so far (a view: text, entries, LastAttribute).
    virtual void clearLog() = 0;
};

} // namespace lumo::log
