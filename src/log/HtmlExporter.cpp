/*
 * Turns a LogDocument into HTML: each line becomes escaped text, with its attributed runs wrapped
 * in font, bold and italic tags, inside a monospace pre block framed by fragment markers. One
 * putFragment template writes to a counter, a string or a buffered file, so each export first
 * counts the exact size and then writes once. exportDocument puts in front the description header
 * whose offsets come from that count; exportFile and saveToFile wrap the fragment in an HTML page;
 * plainText gives the bare lines.
 */
#include "log/HtmlExporter.h"

#include "base/FileError.h"
#include "base/Utf8Path.h"
#include "log/LogDocument.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace lumo::log {

namespace {

constexpr std::string_view kStartMarker = "<!--StartFragment-->";
constexpr std::string_view kEndMarker = "<!--EndFragment-->";
constexpr std::string_view kOpening = "<pre><code><font size=3 face=\"Bitstream Vera Sans Mono,monospace\">";
constexpr std::string_view kClosing = "</font>\r\n</code></pre>";
constexpr std::string_view kLineBreak = "\r\n";
// Around the fragment in a saved file.
constexpr std::string_view kFileHead = "<!DOCTYPE html>\r\n<html lang=\"cs\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
                                       "<title>Výpis sběrnice Lumo</title>\r\n</head>\r\n<body>\r\n";
constexpr std::string_view kFileTail = "\r\n</body>\r\n</html>\r\n";

struct RunTags {
    std::string open, close;
};

const std::array<RunTags, kAttrCount>& runTags()
{
    // Built once on first use; entry 0 is left without tags.
    static const std::array<RunTags, kAttrCount> tags = [] {
        std::array<RunTags, kAttrCount> t;
        for (std::size_t i = 1; i < kAttrCount; ++i) {
            const AttrStyle& s = kAttrStyles[i];
            char colour[8];
            // Only the low 24 bits are printed, so the hash, six digits and the terminator fit the
            // 8 bytes; 0x00C060 gives #00C060.
            std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(s.rgb & 0xFFFFFF));
            t[i].open = std::string("<font color=\"") + colour + "\">";
            if (s.bold)
                t[i].open += "<b>";
            if (s.italic)
                t[i].open += "<i>";
            // Closing tags come in the reverse order of the opening ones, so with bold and italic
            // the italic closes first and the tags nest.
            if (s.italic)
                t[i].close += "</i>";
            if (s.bold)
                t[i].close += "</b>";
            t[i].close += "</font>";
        }
        return t;
    }();
    return tags;
}

// Counts what would be written.
struct CountOut {
    std::size_t n = 0;
    void put(std::string_view s) { n += s.size(); }
};

struct StringOut {
    std::string& s;
    void put(std::string_view v) { s.append(v); }
};

// Buffered file output; remembers the first error.
class FileOut {
public:
    explicit FileOut(std::FILE* f) : m_f(f), m_buf(new char[kSize]) {}
    void put(std::string_view v)
    {
        // A piece that does not fit flushes the buffer first; a piece larger than the whole 64 KiB
        // buffer is then written directly instead of copied.
        if (v.size() > kSize - m_used) {
            flush();
            if (v.size() > kSize) {
                write(v.data(), v.size());
                return;
            }
        }
        std::memcpy(m_buf.get() + m_used, v.data(), v.size());
        m_used += v.size();
    }
    void flush()
    {
        write(m_buf.get(), m_used);
        m_used = 0;
    }
    int error() const { return m_error; }

private:
    void write(const char* p, std::size_t n)
    {
        // After the first failure nothing more is written; errno 0 is recorded as EIO, so a
        // failure never reads as success.
        if (n && !m_error && std::fwrite(p, 1, n, m_f) != n)
            m_error = errno ? errno : EIO;
    }
    static constexpr std::size_t kSize = 64 << 10;
    std::FILE* m_f;
    std::unique_ptr<char[]> m_buf;
    std::size_t m_used = 0;
    int m_error = 0;
};

template <class Out>
void putEscaped(Out& out, std::string_view s)
{
    std::size_t from = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // Only ampersand and angle brackets are escaped; the text between them is written in one
        // piece rather than character by character.
        if (c != '&' && c != '<' && c != '>')
            continue;
        out.put(s.substr(from, i - from));
        out.put(c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;");
        from = i + 1;
    }
    out.put(s.substr(from));
}

template <class Out>
void putLine(Out& out, std::string_view text, std::span<const LogDocument::PackedEntry> entries)
{
    const auto& tags = runTags();
    std::size_t from = 0;
    // Entry ends are offsets into the line text; once the text is used up, the remaining entries
    // are ignored.
    for (std::size_t i = 0; i < entries.size() && from < text.size(); ++i) {
        const Attr attr = LogDocument::attrOf(entries[i]);
        std::size_t end = LogDocument::endOf(entries[i]);
        // Adjacent entries of one attribute make one run.
        while (i + 1 < entries.size() && LogDocument::attrOf(entries[i + 1]) == attr) {
            ++i;
            end = LogDocument::endOf(entries[i]);
        }
        // Example: for "AB CD" with two entries of one attribute ending at 2 and 5, one run from 0
        // to 5 gets a single pair of tags; an end past the text is cut to its length.
        end = std::min(end, text.size());
        if (end <= from)
            continue;
        const std::string_view run = text.substr(from, end - from);
        if (attr == Attr::Plain) {
            putEscaped(out, run);
        } else {
            const RunTags& t = tags[static_cast<std::size_t>(attr)];
            out.put(t.open);
            putEscaped(out, run);
            out.put(t.close);
        }
        from = end;
    }
    // Text after the last entry is written without tags.
    if (from < text.size())
        putEscaped(out, text.substr(from));
}

// From <!--StartFragment--> to <!--EndFragment-->.
template <class Out>
void putFragment(Out& out, const LogDocument& doc)
{
    out.put(kStartMarker);
    out.put(kOpening);
    const std::size_t n = doc.lineCount();
    for (std::size_t i = 0; i < n; ++i) {
        // Lines are joined with CRLF; no break follows the last line.
        if (i > 0)
            out.put(kLineBreak);
        putLine(out, doc.lineText(i), doc.lineEntries(i));
    }
    out.put(kClosing);
    out.put(kEndMarker);
}

std::size_t digitsOf(std::size_t v)
{
    std::size_t d = 1;
    while (v >= 10) {
        v /= 10;
        ++d;
    }
    return d;
}

// The description header for a fragment of the given size, and the offsets it names.
std::string descriptionHeader(std::size_t fragmentSize, HtmlOffsets& o)
{
    // Fixed text of the header without its four numbers.
    constexpr std::size_t kFixed = std::string_view("Version:0.9\r\nStartHTML:\r\nEndHTML:\r\n"
                                                    "StartFragment:\r\nEndFragment:\r\n")
                                       .size();
    std::size_t width = 8;
    // Each of the four numbers is zero-padded to one width of at least 8. Example: the fixed text
    // is 65 bytes, so with width 8 the header is 97; for a 1000-byte fragment EndHTML is 1097,
    // StartFragment 117 and EndFragment 1079.
    while (digitsOf(kFixed + 4 * width + fragmentSize) > width)
        ++width;
    const std::size_t headerSize = kFixed + 4 * width;
    o.startHtml = headerSize;
    o.endHtml = headerSize + fragmentSize;
    // StartFragment points just past the start marker and EndFragment at the end marker, so the
    // offsets select the content between them.
    o.startFragment = headerSize + kStartMarker.size();
    o.endFragment = o.endHtml - kEndMarker.size();
    auto num = [width](std::size_t v) {
        std::string s = std::to_string(v);
        return std::string(width - s.size(), '0') + s;
    };
    return "Version:0.9\r\nStartHTML:" + num(o.startHtml) + "\r\nEndHTML:" + num(o.endHtml) +
           "\r\nStartFragment:" + num(o.startFragment) + "\r\nEndFragment:" + num(o.endFragment) + "\r\n";
}

} // namespace

std::string HtmlExporter::exportFragment(const LogDocument& doc)
{
    // Counting and writing run the same putFragment, so the reservation is exact and the string
    // never grows.
    CountOut count;
    putFragment(count, doc);
    std::string s;
    s.reserve(count.n);
    StringOut out{s};
    putFragment(out, doc);
    return s;
}

std::string HtmlExporter::exportDocument(const LogDocument& doc, HtmlOffsets* offsets)
{
    CountOut count;
    putFragment(count, doc);
    HtmlOffsets o;
    // The header's offsets are right only because the counting pass yields exactly as many bytes
    // as the writing pass that follows.
    std::string s = descriptionHeader(count.n, o);
    s.reserve(s.size() + count.n);
    StringOut out{s};
    putFragment(out, doc);
    if (offsets)
        *offsets = o;
    return s;
}

std::string HtmlExporter::exportFile(const LogDocument& doc)
{
    CountOut count;
    putFragment(count, doc);
    std::string s;
    s.reserve(kFileHead.size() + count.n + kFileTail.size());
    StringOut out{s};
    out.put(kFileHead);
    putFragment(out, doc);
    out.put(kFileTail);
    return s;
}

void HtmlExporter::saveToFile(const LogDocument& doc, const std::string& path)
{
    // Binary mode keeps the CRLF line ends as written.
    std::FILE* f = base::openFile(base::pathFromUtf8(path), "wb");
    if (!f)
        throw base::FileError(path + ": " + std::strerror(errno));
    FileOut out(f);
    out.put(kFileHead);
    putFragment(out, doc);
    out.put(kFileTail);
    // The last buffered bytes are written before the error is read; a close failure is reported
    // only when no write failed before it.
    out.flush();
    int err = out.error();
    if (std::fclose(f) != 0 && !err)
        err = errno ? errno : EIO;
    if (err)
        throw base::FileError(path + ": " + std::strerror(err));
}

std::string HtmlExporter::plainText(const LogDocument& doc)
{
    const std::size_t n = doc.lineCount();
    std::size_t size = 0;
    for (std::size_t i = 0; i < n; ++i)
        size += doc.lineText(i).size() + 1;
    std::string s;
    s.reserve(size);
    for (std::size_t i = 0; i < n; ++i) {
        // Lines are joined with a plain LF; an empty document gives an empty string.
        if (i > 0)
            s += '\n';
        s += doc.lineText(i);
    }
    return s;
}

} // namespace lumo::log
