#pragma once
#include "log/LogDocument.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumo::log {

// One occurrence of the searched text: line from 0, byte column of its first byte. A
// match is as many bytes long as the searched text.
struct SearchMatch {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

// Lower-case form of UTF-8 text for a search that ignores letter case: ASCII letters and
// the Latin letters with diacritics of U+00C0..U+017E (Czech and its neighbours). Every
// character keeps its byte length, so a column in the folded text is the same column in
// the original.
std::string foldCase(std::string_view text);
// The same into a buffer that is reused (its old content is replaced).
void foldCaseInto(std::string_view text, std::string& out);

// Every occurrence of a text in a log document, kept up to date as the log grows. Matches
// do not overlap: after a match the search goes on behind it. Matches are 8 bytes each;
// a million lines are searched in a small fraction of a second.
class LogSearch {
public:
    // The text to look for (UTF-8) and whether letter case counts; the matches are
    // found at the next update. An empty text matches nothing.
    void setPattern(std::string_view text, bool matchCase);
    const std::string& pattern() const { return m_pattern; }
    bool matchCase() const { return m_matchCase; }

    // Brings the matches up to date with doc: lines added since the last update are
    // searched, and the last line (the one under construction) again; after an edit or a
    // clear of the document (its revision moved) the whole document is searched again.
    // After a drop of the oldest lines the matches move up with their lines and only the
    // note of dropped lines is searched again.
    void update(const LogDocument& doc);

    std::size_t count() const { return m_matches.size(); }
    const SearchMatch& match(std::size_t i) const { return m_matches[i]; }
    // Matches of one line as the index range [first, last).
    std::pair<std::size_t, std::size_t> inLine(std::size_t line) const;
    // The first match that starts at or after `from` (forward) or the last that starts
    // before it (backward), wrapping round at the document's ends; none without matches.
    std::optional<std::size_t> next(TextPos from, bool forward) const;
    // The index of the match that starts exactly at p, if any.
    std::optional<std::size_t> at(TextPos p) const;

private:
    void searchLines(const LogDocument& doc, std::size_t first, std::size_t end);

    std::string m_pattern;
    std::string m_needle; // the pattern as compared (folded when case does not count)
    bool m_matchCase = false;
    std::vector<SearchMatch> m_matches;
    // Lines [0, m_done) are searched and will not change without a new revision.
    std::size_t m_done = 0;
    std::uint64_t m_revision = 0;
    std::uint64_t m_shift = 0; // the document's shift() at the last update
    bool m_valid = false; // m_done and m_revision describe the document
    std::string m_folded; // reused buffer
};

} // namespace lumo::log
