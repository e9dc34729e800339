/*
 * Keeps a log's lines compactly and lets them be appended, edited, read back and trimmed. Each
 * finished line is sealed into a bump arena of chunks as its packed entries followed by its text,
 * while the last line stays in m_tail. Appends (appendRun, writeLine) grow m_tail and endLine
 * seals it, which may call dropOldest to enforce the ceiling. Edits copy lines out with getLine,
 * rebuild them, and hand them to replaceLines, which releases the old arena bytes and seals new
 * ones. release frees chunks whose lines are all gone, and compactIfWasteful rebuilds the arena
 * when too much of it is garbage.
 */
#include "log/LogDocument.h"

#include "base/Utf8Text.h"

#include <cstring>

namespace lumo::log {

namespace {

// Arena blocks: small enough that a short log does not sit on a mostly empty block,
// large enough that a long one needs few (a million lines take about two thousand).
constexpr std::size_t kChunkSize = 64 << 10;
// Garbage left by edits that the arena tolerates beyond twice the live bytes before it
// is compacted.
constexpr std::size_t kCompactSlack = 8 << 20;

using Entries = std::vector<LogDocument::PackedEntry>;

// Entries of the part of a line before col.
Entries entriesBefore(const Entries& entries, std::size_t col)
{
    // Example: ends [3 Time, 8 ID], col 5 gives [3 Time, 5 ID]; the run crossing col is cut at
    // col. With col 3 the cut entry is skipped because prev already equals col.
    Entries out;
    std::uint32_t prev = 0;
    for (auto e : entries) {
        const std::uint32_t end = LogDocument::endOf(e);
        if (end <= col) {
            out.push_back(e);
            prev = end;
        } else {
            if (prev < col)
                out.push_back(LogDocument::pack(static_cast<std::uint32_t>(col), LogDocument::attrOf(e)));
            break;
        }
    }
    return out;
}

// Entries of the part of a line from col on, moved to start at column shift.
void appendEntriesFrom(Entries& out, const Entries& entries, std::size_t col, std::size_t shift)
{
    // Example: ends [3, 8, 12], col 5, shift 2 gives [5, 9]. Entries ending at or before col are
    // skipped, and the others are measured from col and moved by shift.
    for (auto e : entries) {
        const std::uint32_t end = LogDocument::endOf(e);
        if (end > col)
            out.push_back(LogDocument::pack(static_cast<std::uint32_t>(end - col + shift), LogDocument::attrOf(e)));
    }
}

// Joins the head entries (covering [0, col)) with the tail entries that follow.
void joinEntries(Entries& head, std::size_t col, const Entries& tail, std::size_t tailCol)
{
    // If no tail entry reaches past tailCol, the joined remainder is uncoloured text, so no
    // entries are added.
    if (tail.empty() || LogDocument::endOf(tail.back()) <= tailCol)
        return;
    // Plain head text past the head's last entry stays plain.
    const std::uint32_t headEnd = head.empty() ? 0 : LogDocument::endOf(head.back());
    if (headEnd < col)
        head.push_back(LogDocument::pack(static_cast<std::uint32_t>(col), Attr::Plain));
    appendEntriesFrom(head, tail, tailCol, col);
}

} // namespace

LogDocument::LogDocument() = default;
LogDocument::~LogDocument() = default;

std::string_view LogDocument::lineText(std::size_t i) const
{
    // The last index is the unsealed tail; callers must have checked that lineCount() is nonzero.
    if (i + 1 == lineCount())
        return m_tail.text;
    const Sealed& s = m_sealed[i];
    // Lines with no text and no entries have no arena place, so dataOf is not consulted for them.
    if (s.textSize == 0)
        return {};
    return {dataOf(s) + s.entryCount * sizeof(PackedEntry), s.textSize};
}

std::span<const LogDocument::PackedEntry> LogDocument::lineEntries(std::size_t i) const
{
    if (i + 1 == lineCount())
        return m_tail.entries;
    const Sealed& s = m_sealed[i];
    if (s.entryCount == 0)
        return {};
    return {reinterpret_cast<const PackedEntry*>(dataOf(s)), s.entryCount};
}

LogDocument::Line LogDocument::getLine(std::size_t i) const
{
    Line l;
    l.text = lineText(i);
    const auto e = lineEntries(i);
    l.entries.assign(e.begin(), e.end());
    return l;
}

namespace {
std::size_t sealedBytes(std::uint32_t textSize, std::uint32_t entryCount)
{
    // The result must equal what allocate rounded to, because release subtracts it from the
    // chunk's live count. Example: 2 entries and 5 text bytes give 13, rounded to 16.
    const std::size_t total = entryCount * sizeof(LogDocument::PackedEntry) + textSize;
    return (total + 3) & ~std::size_t{3};
}
} // namespace

char* LogDocument::allocate(std::size_t bytes, Sealed& at)
{
    // Rounding to 4 keeps each record, and so its leading PackedEntry array, on a 4-byte boundary
    // within the chunk.
    bytes = (bytes + 3) & ~std::size_t{3};
    if (m_chunks.empty() || bytes > m_chunks.back().size - m_chunks.back().used) {
        Chunk c;
        // A line larger than kChunkSize gets a chunk of its own size.
        c.size = std::max(bytes, kChunkSize);
        c.data = std::make_unique_for_overwrite<char[]>(c.size);
        m_chunkCapacity += c.size;
        // The block being left is freed when its lines are already gone.
        if (!m_chunks.empty() && m_chunks.back().live == 0) {
            m_chunkCapacity -= m_chunks.back().size;
            m_arenaBytes -= m_chunks.back().used;
            m_chunks.back().data.reset();
        }
        m_chunks.push_back(std::move(c));
        // Leading freed chunks are popped and m_firstChunk advances, so chunk numbers held in
        // Sealed records stay valid.
        while (m_chunks.size() > 1 && !m_chunks.front().data) {
            m_chunks.pop_front();
            ++m_firstChunk;
        }
    }
    Chunk& c = m_chunks.back();
    // Blocks are numbered from the first since the last clear, so the number is m_firstChunk plus
    // the index in m_chunks.
    at.chunk = m_firstChunk + static_cast<std::uint32_t>(m_chunks.size() - 1);
    at.offset = static_cast<std::uint32_t>(c.used);
    char* p = c.data.get() + c.used;
    c.used += bytes;
    c.live += bytes;
    m_arenaBytes += bytes;
    m_liveBytes += bytes;
    return p;
}

void LogDocument::release(const Sealed& s)
{
    const std::size_t bytes = sealedBytes(s.textSize, s.entryCount);
    if (bytes == 0)
        return;
    m_liveBytes -= bytes;
    const std::size_t i = s.chunk - m_firstChunk;
    Chunk& c = m_chunks[i];
    c.live -= bytes;
    // The last chunk is not freed even when empty; allocate frees it once it moves on to a new
    // one.
    if (c.live > 0 || i + 1 == m_chunks.size())
        return; // the last block goes on being filled
    m_chunkCapacity -= c.size;
    m_arenaBytes -= c.used;
    c.data.reset();
    while (!m_chunks.front().data) {
        m_chunks.pop_front();
        ++m_firstChunk;
    }
}

LogDocument::Sealed LogDocument::seal(std::string_view text, std::span<const PackedEntry> entries)
{
    Sealed s;
    s.entryCount = static_cast<std::uint32_t>(entries.size());
    s.textSize = static_cast<std::uint32_t>(text.size());
    const std::size_t entryBytes = entries.size() * sizeof(PackedEntry);
    const std::size_t total = entryBytes + text.size();
    // An empty line gets no arena bytes, and chunk and offset stay 0.
    if (total == 0)
        return s;
    char* p = allocate(total, s);
    if (entryBytes)
        std::memcpy(p, entries.data(), entryBytes);
    if (!text.empty())
        std::memcpy(p + entryBytes, text.data(), text.size());
    return s;
}

LogDocument::Sealed LogDocument::seal(const Line& line) { return seal(line.text, line.entries); }

void LogDocument::noteLength(std::string_view text)
{
    // A line's UTF-8 byte count is never below its code point count, so lines no longer in bytes
    // than the maximum are skipped without counting.
    if (text.size() > m_maxLineChars)
        m_maxLineChars = std::max(m_maxLineChars, base::utf8Length(text));
}

void LogDocument::ensureLine()
{
    // The first append or edit on an empty document starts its first line.
    if (!m_hasLines) {
        m_hasLines = true;
        m_tail.text.clear();
        m_tail.entries.clear();
    }
}

void LogDocument::appendRun(std::string_view text, Attr attr)
{
    if (text.empty())
        return;
    ensureLine();
    const std::size_t c = m_tail.text.size();
    m_tail.text += text;
    // Example: tail "ab" with no entries, m_lastAttribute Time, and a run "cd" in ID give [2 Time,
    // 4 ID].
    if (m_tail.entries.empty() && c > 0)
        m_tail.entries.push_back(pack(static_cast<std::uint32_t>(c), m_lastAttribute));
    m_tail.entries.push_back(pack(static_cast<std::uint32_t>(m_tail.text.size()), attr));
    m_lastAttribute = attr;
}

void LogDocument::endLine()
{
    ensureLine();
    noteLength(m_tail.text);
    m_sealed.push_back(seal(m_tail));
    m_tail.text.clear();
    m_tail.entries.clear();
    // lineCount already includes the new, empty tail line.
    if (m_maxLines != 0 && lineCount() > m_maxLines)
        dropOldest();
}

void LogDocument::writeLine(const CutLine& line)
{
    // A cut line without entries neither adds text nor ends the line.
    if (line.entries.empty())
        return;
    ensureLine();
    const std::size_t c = m_tail.text.size();
    if (m_tail.entries.empty() && c > 0)
        m_tail.entries.push_back(pack(static_cast<std::uint32_t>(c), m_lastAttribute));
    m_tail.text += line.text;
    for (const auto& e : line.entries)
        m_tail.entries.push_back(pack(static_cast<std::uint32_t>(e.end + c), e.attr));
    m_lastAttribute = line.entries.back().attr;
    endLine();
}

void LogDocument::clearLog()
{
    m_sealed.clear();
    m_sealed.shrink_to_fit();
    m_hasLines = false;
    m_tail = Line{};
    m_lastAttribute = Attr::Plain;
    m_chunks.clear();
    m_firstChunk = 0;
    m_arenaBytes = m_liveBytes = m_chunkCapacity = 0;
    m_maxLineChars = 0;
    m_dropped = m_shift = 0;
    m_hasNote = false;
    // A clear counts as an edit, so views repaint.
    ++m_revision;
}

void LogDocument::setMaxLines(std::size_t lines)
{
    // Example: 10 becomes kMinMaxLines (32); 0 keeps no ceiling.
    m_maxLines = lines == 0 ? 0 : std::max(lines, kMinMaxLines);
}

std::string LogDocument::droppedNote(std::uint64_t count, std::string_view place)
{
    // The count in groups of three digits, as the program writes large numbers.
    const std::string digits = std::to_string(count);
    std::string number;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Example: "1234567" gets spaces before indexes 1 and 4, which gives "1 234 567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            number += ' ';
        number += digits[i];
    }
    std::string note = "… ";
    // The wording takes one form for 1, another for 2 to 4, and a third for every other count, 0
    // included.
    if (count == 1)
        note += "vypuštěn 1 starší řádek";
    else if (count >= 2 && count <= 4)
        note += "vypuštěny " + number + " starší řádky";
    else
        note += "vypuštěno " + number + " starších řádků";
    if (!place.empty()) {
        note += " (jsou ";
        note += place;
        note += ')';
    }
    return note;
}

void LogDocument::dropOldest()
{
    while (lineCount() > m_maxLines) {
        // Never the line under construction; the note stays first.
        const std::size_t first = m_hasNote ? 1 : 0;
        // Example: ceiling 32 drops 32 / 16 = 2 lines per pass, never more than the sealed lines
        // after the note.
        const std::size_t count = std::min(m_maxLines / kDropDivisor, m_sealed.size() - first);
        if (count == 0)
            return;
        // The old note is removed and rewritten with the running total after the lines are
        // dropped.
        if (m_hasNote) {
            release(m_sealed.front());
            m_sealed.pop_front();
        }
        for (std::size_t i = 0; i < count; ++i) {
            release(m_sealed.front());
            m_sealed.pop_front();
        }
        m_dropped += count;
        // With an old note, it and count lines leave and a new note enters, so lines move up by
        // count; without one, only count - 1.
        m_shift += m_hasNote ? count : count - 1;
        m_hasNote = true;
        const std::string note = droppedNote(m_dropped, m_droppedPlace);
        noteLength(note);
        const PackedEntry entry = pack(static_cast<std::uint32_t>(note.size()), Attr::Status);
        // The note is sealed with one Status entry covering all its text.
        m_sealed.push_front(seal(note, std::span<const PackedEntry>(&entry, 1)));
    }
}

void LogDocument::replaceLines(std::size_t first, std::size_t count, std::vector<Line>&& lines)
{
    const std::size_t total = lineCount();
    // An edit of the note makes it an ordinary line: the next drop writes a note of its own.
    if (first == 0)
        m_hasNote = false;
    for (const Line& l : lines)
        noteLength(l.text);
    // first + count reaching total means the unsealed tail is among the replaced lines, so it is
    // rebuilt here.
    if (first + count >= total) {
        // The last line is among the replaced ones.
        for (std::size_t i = first; i < m_sealed.size(); ++i)
            release(m_sealed[i]);
        m_sealed.resize(std::min(first, m_sealed.size()));
        if (lines.empty()) {
            if (m_sealed.empty()) {
                m_hasLines = false;
                m_tail = Line{};
            } else {
                // With nothing inserted, the previous sealed line becomes the tail; it is copied
                // out before its bytes are released.
                m_tail = getLine(m_sealed.size() - 1);
                release(m_sealed.back());
                m_sealed.pop_back();
            }
        } else {
            m_hasLines = true;
            // The last given line becomes the new tail, and the rest are sealed in order.
            m_tail = std::move(lines.back());
            lines.pop_back();
            for (const Line& l : lines)
                m_sealed.push_back(seal(l));
        }
    } else {
        // Sealed before the old lines are released, so that their block stays while read.
        std::vector<Sealed> recs;
        recs.reserve(lines.size());
        for (const Line& l : lines)
            recs.push_back(seal(l));
        for (std::size_t i = first; i < first + count; ++i)
            release(m_sealed[i]);
        // The same number of lines are written over their records in place, with no deque
        // shifting.
        if (recs.size() == count) {
            std::copy(recs.begin(), recs.end(), m_sealed.begin() + static_cast<std::ptrdiff_t>(first));
            ++m_revision;
            compactIfWasteful();
            return;
        }
        const auto at = m_sealed.begin() + static_cast<std::ptrdiff_t>(first);
        m_sealed.erase(at, at + static_cast<std::ptrdiff_t>(count));
        m_sealed.insert(m_sealed.begin() + static_cast<std::ptrdiff_t>(first), recs.begin(), recs.end());
    }
    ++m_revision;
    compactIfWasteful();
}

void LogDocument::compactIfWasteful()
{
    // Example: with 1 MB live, compaction starts once more than 2 + 8 = 10 MB have been handed
    // out.
    if (m_arenaBytes <= 2 * m_liveBytes + kCompactSlack)
        return;
    // The old chunks stay alive in oldChunks while every line is copied into fresh ones, and are
    // freed when the function returns.
    auto oldChunks = std::move(m_chunks);
    const std::uint32_t oldFirst = m_firstChunk;
    m_chunks.clear();
    m_firstChunk = 0;
    m_arenaBytes = m_liveBytes = m_chunkCapacity = 0;
    for (Sealed& s : m_sealed) {
        if (s.textSize == 0 && s.entryCount == 0)
            continue;
        const char* data = oldChunks[s.chunk - oldFirst].data.get() + s.offset;
        const auto* e = reinterpret_cast<const PackedEntry*>(data);
        s = seal(std::string_view(data + s.entryCount * sizeof(PackedEntry), s.textSize),
                 std::span<const PackedEntry>(e, s.entryCount));
    }
}

TextPos LogDocument::clamp(TextPos p) const
{
    const std::size_t n = lineCount();
    // An empty document clamps everything to {0, 0}.
    if (n == 0)
        return {};
    p.line = std::min(p.line, n - 1);
    const std::string_view t = lineText(p.line);
    p.column = base::utf8CharStart(t, std::min(p.column, t.size()));
    return p;
}

TextPos LogDocument::endPos() const
{
    const std::size_t n = lineCount();
    if (n == 0)
        return {};
    return {n - 1, lineText(n - 1).size()};
}

TextPos LogDocument::insertText(TextPos at, std::string_view text)
{
    // An empty document gets a line, so text can be inserted into it.
    ensureLine();
    at = clamp(at);
    if (text.empty())
        return at;
    Line l = getLine(at.line);
    const std::size_t col = at.column;
    const auto nl = text.find('\n');
    if (nl == std::string_view::npos) {
        l.text.insert(col, text);
        // Example: ends [3 Time, 8 ID], "xy" at column 3 give [5 Time, 10 ID]; using >= makes text
        // at a run's end join that run.
        for (auto& e : l.entries)
            if (endOf(e) >= col)
                e = pack(static_cast<std::uint32_t>(endOf(e) + text.size()), attrOf(e));
        std::vector<Line> one;
        one.push_back(std::move(l));
        replaceLines(at.line, 1, std::move(one));
        return {at.line, col + text.size()};
    }
    std::vector<Line> lines;
    Line first;
    // For text with '\n', the first line keeps the head up to col with its entries. The appended
    // first piece lies past them and stays plain, and middle lines get no entries.
    first.text = l.text.substr(0, col);
    first.text += text.substr(0, nl);
    first.entries = entriesBefore(l.entries, col);
    lines.push_back(std::move(first));
    std::size_t start = nl + 1;
    for (;;) {
        const auto next = text.find('\n', start);
        if (next == std::string_view::npos)
            break;
        lines.push_back(Line{std::string(text.substr(start, next - start)), {}});
        start = next + 1;
    }
    Line last;
    const std::string_view lastPart = text.substr(start);
    last.text = lastPart;
    last.text += std::string_view(l.text).substr(col);
    // The rest of the old line follows the last piece, so its entries move by that piece's length.
    appendEntriesFrom(last.entries, l.entries, col, lastPart.size());
    lines.push_back(std::move(last));
    // The returned position is the end of the last piece, before the old line's remainder.
    const TextPos after{at.line + lines.size() - 1, lastPart.size()};
    replaceLines(at.line, 1, std::move(lines));
    return after;
}

void LogDocument::removeText(TextPos from, TextPos to)
{
    if (lineCount() == 0)
        return;
    from = clamp(from);
    to = clamp(to);
    // The positions may come in either order; after clamping they are swapped so from comes first.
    if (to < from)
        std::swap(from, to);
    if (from == to)
        return;
    Line head = getLine(from.line);
    Line joined;
    joined.text = head.text.substr(0, from.column);
    joined.entries = entriesBefore(head.entries, from.column);
    if (to.line == from.line) {
        joined.text += std::string_view(head.text).substr(to.column);
        joinEntries(joined.entries, from.column, head.entries, to.column);
    } else {
        const Line tail = getLine(to.line);
        joined.text += std::string_view(tail.text).substr(to.column);
        joinEntries(joined.entries, from.column, tail.entries, to.column);
    }
    std::vector<Line> one;
    one.push_back(std::move(joined));
    // Lines from.line through to.line are replaced by the single joined line.
    replaceLines(from.line, to.line - from.line + 1, std::move(one));
}

std::string LogDocument::text(TextPos from, TextPos to) const
{
    std::string out;
    if (lineCount() == 0)
        return out;
    from = clamp(from);
    to = clamp(to);
    if (to < from)
        std::swap(from, to);
    for (std::size_t i = from.line; i <= to.line; ++i) {
        const std::string_view t = lineText(i);
        // Inner lines are taken whole, and the first and last are cut at the clamped columns.
        const std::size_t a = i == from.line ? from.column : 0;
        const std::size_t b = i == to.line ? to.column : t.size();
        out += t.substr(a, b - a);
        if (i != to.line)
            out += '\n';
    }
    return out;
}

std::size_t LogDocument::memoryUsage() const
{
    // The deque's share as its implementation allocates it: nodes of kDequeNode bytes,
    // partly filled at both ends, and a map of one pointer per node with room to grow.
    constexpr std::size_t kDequeNode = 512;
    // Sealed is four uint32 fields, 16 bytes, so a node holds 32 records. Example: 1000 lines give
    // 1000 / 32 + 2 = 33 nodes, and with 8-byte pointers 33 × 512 + 2 × 33 × 8 = 17 424 bytes.
    const std::size_t perNode = std::max<std::size_t>(1, kDequeNode / sizeof(Sealed));
    const std::size_t nodes = m_sealed.size() / perNode + 2;
    const std::size_t table = nodes * kDequeNode + 2 * nodes * sizeof(void*);
    return m_chunkCapacity + table + m_chunks.size() * sizeof(Chunk) + m_tail.text.capacity() +
           m_tail.entries.capacity() * sizeof(PackedEntry);
}

} // namespace lumo::log
