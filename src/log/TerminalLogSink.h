#pragma once
#include "log/LogSink.h"

#include <iosfwd>

namespace lumo::log {

// Log lines on a terminal or in a file: one line of text per log line, each run in its
// attribute's colour and style as ANSI escape sequences, or plain text (--no-color,
// output to a file). Clearing does nothing: what was written stays written.
class TerminalLogSink : public LogSink {
public:
    TerminalLogSink(std::ostream& out, bool colours);

    void writeLine(const CutLine& line) override;
    void clearLog() override {}

private:
    std::ostream& m_out;
    bool m_colours;
};

} // namespace lumo::log
