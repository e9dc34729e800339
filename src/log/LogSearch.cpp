#include "log/LogSearch.h"

#include <algorithm>

namespace lumo::log {

namespace {

// Lower case of a code point of U+0080..U+07FF that keeps its two-byte length; the
// point itself when it has none here.
char32_t foldTwoByte(char32_t c)
{
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    // Latin Extended-A pairs its letters as upper, lower; the run from U+0139 and the
    // one from U+0179 start with a lone lower-case letter, so there odd points are upper.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c % 2 == 0) ? c + 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c % 2 == 1) ? c + 1 : c;
    return c;
}

bool lessPos(const SearchMatch& m, TextPos p)
{
    return m.line < p.line || (m.line == p.line && m.column < p.column);
}

} // namespace

void foldCaseInto(std::string_view text, std::string& out)
{
    out.resize(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out[i] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
            continue;
        }
        // Two-byte sequences whose second byte is a continuation byte; anything else
        // (longer sequences, stray bytes) is copied as it is.
        if ((b & 0xE0) == 0xC0 && i + 1 < n && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            const auto b2 = static_cast<unsigned char>(text[i + 1]);
            const char32_t c = foldTwoByte((char32_t(b & 0x1F) << 6) | (b2 & 0x3F));
            out[i] = static_cast<char>(0xC0 | (c >> 6));
            out[i + 1] = static_cast<char>(0x80 | (c & 0x3F));
            ++i;
            continue;
        }
        out[i] = static_cast<char>(b);
    }
}

std::string foldCase(std::string_view text)
{
    std::string out;
    foldCaseInto(text, out);
    return out;
}

void LogSearch::setPattern(std::string_view text, bool matchCase)
{
    m_pattern.assign(text);
    m_matchCase = matchCase;
    m_needle = matchCase ? m_pattern : foldCase(m_pattern);
    m_matches.clear();
    m_valid = false;
}

void LogSearch::update(const LogDocument& doc)
{
    const std::size_t lines = doc.lineCount();
    const std::uint64_t by = m_valid ? doc.shift() - m_shift : 0;
    if (!m_valid || doc.revision() != m_revision || by >= m_done || lines < m_done - by) {
        m_matches.clear();
        m_done = 0;
        m_revision = doc.revision();
        m_shift = doc.shift();
        m_valid = true;
    } else if (by > 0) {
        // Lines up to `by` were dropped (or were the note); the rest moved up by `by`.
        const auto kept = std::find_if(m_matches.begin(), m_matches.end(),
                                       [by](const SearchMatch& m) { return m.line > by; });
        m_matches.erase(m_matches.begin(), kept);
        for (SearchMatch& m : m_matches)
            m.line -= static_cast<std::uint32_t>(by);
        m_done -= static_cast<std::size_t>(by);
        m_shift = doc.shift();
        // The note, line 0, says something new.
        std::vector<SearchMatch> rest;
        rest.swap(m_matches);
        searchLines(doc, 0, 1);
        m_matches.insert(m_matches.end(), rest.begin(), rest.end());
    }
    // The last line may still grow or be typed into: it is searched anew every time.
    while (!m_matches.empty() && m_matches.back().line >= m_done)
        m_matches.pop_back();
    searchLines(doc, m_done, lines);
    m_done = lines > 0 ? lines - 1 : 0;
}

void LogSearch::searchLines(const LogDocument& doc, std::size_t first, std::size_t end)
{
    if (m_needle.empty())
        return;
    const std::string_view needle = m_needle;
    for (std::size_t line = first; line < end; ++line) {
        std::string_view text = doc.lineText(line);
        if (text.size() < needle.size())
            continue;
        if (!m_matchCase) {
            foldCaseInto(text, m_folded);
            text = m_folded;
        }
        for (std::size_t at = text.find(needle); at != std::string_view::npos;
             at = text.find(needle, at + needle.size()))
            m_matches.push_back({static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(at)});
    }
}

std::pair<std::size_t, std::size_t> LogSearch::inLine(std::size_t line) const
{
    const auto first = std::lower_bound(m_matches.begin(), m_matches.end(), TextPos{line, 0}, lessPos);
    auto last = first;
    while (last != m_matches.end() && last->line == line)
        ++last;
    return {static_cast<std::size_t>(first - m_matches.begin()), static_cast<std::size_t>(last - m_matches.begin())};
}

std::optional<std::size_t> LogSearch::next(TextPos from, bool forward) const
{
    if (m_matches.empty())
        return std::nullopt;
    const auto i = static_cast<std::size_t>(
        std::lower_bound(m_matches.begin(), m_matches.end(), from, lessPos) - m_matches.begin());
    if (forward)
        return i < m_matches.size() ? i : 0;
    return i > 0 ? i - 1 : m_matches.size() - 1;
}

std::optional<std::size_t> LogSearch::at(TextPos p) const
{
    const auto it = std::lower_bound(m_matches.begin(), m_matches.end(), p, lessPos);
    if (it != m_matches.end() && it->line == p.line && it->column == p.column)
        return static_cast<std::size_t>(it - m_matches.begin());
    return std::nullopt;
}

} // namespace lumo::log
