#pragma once
#include "log/LogAttributes.h"
#include "log/LogSink.h"
#include "log/RunCutter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
// line (the one under construction) is kept apart so runs append cheaply.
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
    // Number of edits (anything but appends) since construction; views repaint on it.
    std::uint64_t revision() const { return m_revision; }

private:
    struct Sealed {
        const char* data = nullptr; // entryCount packed entries, then textSize bytes
        std::uint32_t textSize = 0;
        std::uint32_t entryCount = 0;
    };

    Line getLine(std::size_t i) const;
    Sealed seal(const Line& line);
    char* allocate(std::size_t bytes);
    // Replaces lines [first, first + count) by the given lines.
    void replaceLines(std::size_t first, std::size_t count, std::vector<Line>&& lines);
    void ensureLine();
    void noteLength(std::string_view text);
    void compactIfWasteful();

    std::vector<Sealed> m_sealed;
    bool m_hasLines = false;
    Line m_tail; // the last line
    Attr m_lastAttribute = Attr::Plain;

    std::vector<std::unique_ptr<char[]>> m_chunks;
    char* m_chunkPos = nullptr;
    std::size_t m_chunkLeft = 0;
    std::size_t m_arenaBytes = 0; // bytes handed out by the arena
    std::size_t m_liveBytes = 0;  // bytes of it still used by lines
    std::size_t m_chunkCapacity = 0;

    std::size_t m_maxLineChars = 0;
    std::uint64_t m_revision = 0;
};

} // namespace lumo::log
