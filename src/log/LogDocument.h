#pragma once
#include "log/LogAttributes.h"
#include "log/LogSink.h"
#include "log/RunCutter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::log {

// Text position in a document: line from 0, column in bytes of the line's UTF-8 text.
struct TextPos {
    std::size_t line = 0;
    std::size_t column = 0;
    auto operator<=>(const TextPos&) const = default;
};

// The lines and highlight entries of one log view, stored compactly: every line but
// the last lives in a bump arena as its packed entries followed by its text; the last
// line (the one under construction) is kept apart so runs append cheaply. The line table
// is a deque: it grows and sheds lines at its front without ever copying itself whole.
//
// A ceiling (setMaxLines) bounds a log that receives for days: when a finished line takes
// it over the ceiling, the oldest lines are dropped in one block (kDropDivisor-th of the
// ceiling) and the first line of the document becomes a note of how many were dropped
// and where they can still be found; the arena blocks they filled are freed.
//
// Appending follows the views' rule: a run goes onto whatever the last line holds;
// when that line has no entries yet its existing text first gets an entry in
// LastAttribute. The document can also be edited freely (the views stay editable);
// entries move with the text they colour.
class LogDocument : public LogSink {
public:
    // An entry packed into 32 bits: end column << 4 | attribute.
    using PackedEntry = std::uint32_t;
    static constexpr std::uint32_t kMaxColumn = (1u << 28) - 1;
    static PackedEntry pack(std::uint32_t end, Attr a)
    {
        return (std::min(end, kMaxColumn) << 4) | static_cast<std::uint32_t>(a);
    }
    static std::uint32_t endOf(PackedEntry e) { return e >> 4; }
    static Attr attrOf(PackedEntry e) { return static_cast<Attr>(e & 0x0F); }

    // A line's content in editable form.
    struct Line {
        std::string text;
        std::vector<PackedEntry> entries;
    };

    LogDocument();
    ~LogDocument() override;
    LogDocument(const LogDocument&) = delete;
    LogDocument& operator=(const LogDocument&) = delete;

    std::size_t lineCount() const { return m_hasLines ? m_sealed.size() + 1 : 0; }
    std::string_view lineText(std::size_t i) const;
    std::span<const PackedEntry> lineEntries(std::size_t i) const;
    Attr lastAttribute() const { return m_lastAttribute; }

    // The views' append operations.
    void appendRun(std::string_view text, Attr attr);
    void endLine();
    // LogSink: all runs of the line, then a new empty line.
    void writeLine(const CutLine& line) override;
    // No lines, no entries, LastAttribute plain.
    void clearLog() override;

    // Editing. insertText may contain '\n' (splits the line); returns the position after
    // the inserted text. Text typed inside or at the end of a run takes its colour.
    TextPos insertText(TextPos at, std::string_view text);
    void removeText(TextPos from, TextPos to);
    // The text between two positions, lines joined by '\n'.
    std::string text(TextPos from, TextPos to) const;
    // The last position of the document.
    TextPos endPos() const;
    // A position moved onto an existing line and a character boundary at or before it.
    TextPos clamp(TextPos p) const;

    // Longest line seen since the last clear, in characters (code points).
    std::size_t maxLineChars() const { return m_maxLineChars; }
    // Bytes held by the store (arena, line table, last line).
    std::size_t memoryUsage() const;
    // Number of edits (anything but appends and drops) since construction; views repaint
    // on it.
    std::uint64_t revision() const { return m_revision; }

    // The ceiling of lines (the line under construction counts); 0: none. A ceiling below
    // kMinMaxLines is raised to it. Lowering it drops at the next finished line.
    static constexpr std::size_t kMinMaxLines = 32;
    // The window's ceiling unless the user sets another: about 500 MB of typical lines
    // (about 120 bytes each, table included), under 1 GB for lines twice as long.
    static constexpr std::size_t kDefaultMaxLines = 4'000'000;
    static constexpr std::size_t kDropDivisor = 16;
    void setMaxLines(std::size_t lines);
    std::size_t maxLines() const { return m_maxLines; }
    // Lines dropped since the last clear.
    std::uint64_t droppedLines() const { return m_dropped; }
    // How far the lines moved up by drops since the last clear: a line that was at index
    // i when this read s is now at i - (shift() - s), or was dropped when i <= that.
    std::uint64_t shift() const { return m_shift; }
    // A position given before the lines moved up by `by`: where it is now; a position on
    // a dropped line (or on the old note) goes to the start of the document.
    static TextPos movedUp(TextPos p, std::uint64_t by)
    {
        if (by == 0)
            return p;
        return p.line > by ? TextPos{static_cast<std::size_t>(p.line - by), p.column} : TextPos{};
    }
    // Where the dropped lines are, for the note: "v záznamu X.lumocap"; empty: nowhere.
    // Read at each drop.
    void setDroppedPlace(std::string place) { m_droppedPlace = std::move(place); }
    // The note's text for a count of dropped lines and their place.
    static std::string droppedNote(std::uint64_t count, std::string_view place);

private:
    // A line in the arena: entryCount packed entries, then textSize bytes, at offset in
    // the arena block numbered chunk (blocks are numbered from the first since the last
    // clear). A line without entries and text has no place.
    struct Sealed {
        std::uint32_t chunk = 0;
        std::uint32_t offset = 0;
        std::uint32_t textSize = 0;
        std::uint32_t entryCount = 0;
    };
    struct Chunk {
        std::unique_ptr<char[]> data; // null once every line in it is gone
        std::size_t size = 0;
        std::size_t used = 0; // bytes handed out
        std::size_t live = 0; // bytes of them still held by lines
    };

    const char* dataOf(const Sealed& s) const
    {
        return m_chunks[s.chunk - m_firstChunk].data.get() + s.offset;
    }
    Line getLine(std::size_t i) const;
    Sealed seal(const Line& line);
    Sealed seal(std::string_view text, std::span<const PackedEntry> entries);
    // Room for bytes in the arena; its place goes into at.
    char* allocate(std::size_t bytes, Sealed& at);
    // The line's bytes are no longer used; a block whose lines are all gone is freed.
    void release(const Sealed& s);
    void dropOldest();
    // Replaces lines [first, first + count) by the given lines.
    void replaceLines(std::size_t first, std::size_t count, std::vector<Line>&& lines);
    void ensureLine();
    void noteLength(std::string_view text);
    void compactIfWasteful();

    std::deque<Sealed> m_sealed;
    bool m_hasLines = false;
    Line m_tail; // the last line
    Attr m_lastAttribute = Attr::Plain;

    std::deque<Chunk> m_chunks; // the last one is being filled
    std::uint32_t m_firstChunk = 0; // the number of m_chunks.front()
    std::size_t m_arenaBytes = 0; // bytes handed out in the blocks still held
    std::size_t m_liveBytes = 0;  // bytes of it still used by lines
    std::size_t m_chunkCapacity = 0;

    std::size_t m_maxLines = 0;
    std::uint64_t m_dropped = 0;
    std::uint64_t m_shift = 0;
    bool m_hasNote = false; // line 0 is the note of dropped lines
    std::string m_droppedPlace;

    std::size_t m_maxLineChars = 0;
    std::uint64_t m_revision = 0;
};

} // namespace lumo::log
