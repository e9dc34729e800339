#include "log/TerminalLogSink.h"

#include "log/RunCutter.h"

#include <ostream>

namespace lumo::log {

namespace {

// SGR parameters per attribute. The log's colours are meant for a white page; on a
// terminal the nearest of the eight standard colours is used and black stays the
// terminal's own foreground, so text remains readable on dark backgrounds too.
std::string_view sgrOf(Attr a)
{
    switch (a) {
    case Attr::Status: return "\x1b[3;32m";  // green, italic
    case Attr::Time: return "\x1b[90m";      // grey
    case Attr::Prikaz: return "\x1b[1;91m";  // red, bold
    case Attr::ID: return "\x1b[1;94m";      // blue, bold
    case Attr::Delka: return "\x1b[1;35m";   // purple, bold
    case Attr::UID: return "\x1b[1;90m";     // grey, bold
    case Attr::Params: return "\x1b[1;34m";  // navy, bold
    case Attr::Data: return "\x1b[1m";       // default colour, bold
    case Attr::CRC: return "\x1b[1;32m";     // green, bold
    case Attr::Sent: return "\x1b[1;3;36m";  // cyan, bold, italic
    case Attr::BadCRC: return "\x1b[1;7;33m"; // yellow, bold, reversed: seen at a glance
    case Attr::Plain: break;
    }
    return {};
}

constexpr std::string_view kReset = "\x1b[0m";

} // namespace

TerminalLogSink::TerminalLogSink(std::ostream& out, bool colours) : m_out(out), m_colours(colours) {}

void TerminalLogSink::writeLine(const CutLine& line)
{
    if (!m_colours) {
        m_out << line.text << '\n';
        return;
    }
    std::string s;
    s.reserve(line.text.size() + line.entries.size() * 10 + 8);
    for (std::size_t i = 0; i < line.entries.size(); ++i) {
        const std::string_view sgr = sgrOf(line.entries[i].attr);
        if (!sgr.empty())
            s += sgr;
        s += line.runText(i);
        if (!sgr.empty())
            s += kReset;
    }
    const std::size_t covered = line.entries.empty() ? 0 : line.entries.back().end;
    if (covered < line.text.size())
        s += std::string_view(line.text).substr(covered);
    s += '\n';
    m_out << s;
}

} // namespace lumo::log
