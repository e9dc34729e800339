/*
 * Keeps the list of sent texts, each at most once when compared without regard to letter case, and
 * stores it as a file with one text per line. add keeps the first spelling it saw. save writes
 * every text followed by CR LF. load reads the whole file into memory and replaces the list only
 * after the read succeeded, so a failing load leaves the history as it was.
 */
#include "compose/CommandHistory.h"

#include "base/FileError.h"
#include "base/Utf8Path.h"
#include "compose/ValueSyntax.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace lumo::compose {

namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF"; // U+FEFF in UTF-8
} // namespace

bool CommandHistory::add(const std::string& text)
{
    // The first spelling stays. After "abc", adding "ABC" appends nothing and returns false.
    const bool known = std::any_of(m_items.begin(), m_items.end(),
                                   [&](const std::string& item) { return equalsIgnoringCase(item, text); });
    if (!known)
        m_items.push_back(text);
    return !known;
}

void CommandHistory::save(const std::filesystem::path& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw base::FileError("Soubor " + base::utf8FromPath(path) + " nelze vytvořit");
    // The reader skips one leading byte-order mark: a first text that begins with one
    // keeps it only behind another.
    if (!m_items.empty() && m_items.front().compare(0, kByteOrderMark.size(), kByteOrderMark) == 0)
        out << kByteOrderMark;
    // The last text also gets CR LF, and an empty history writes an empty file.
    for (const auto& item : m_items)
        out << item << "\r\n";
    out.close();
    // Closing flushes the stream, so a write error that only shows at the flush is caught by this
    // check.
    if (!out)
        throw base::FileError("Chyba při zápisu souboru " + base::utf8FromPath(path));
}

void CommandHistory::load(const std::filesystem::path& path)
{
    std::error_code ec;
    // A folder opens like a file here and reads as empty.
    std::ifstream in(path, std::ios::binary);
    // The is_directory error code is not checked; a failing check counts as not a folder.
    if (!in || std::filesystem::is_directory(path, ec))
        throw base::FileError::cannotOpen(base::utf8FromPath(path));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw base::FileError("Chyba při čtení souboru " + base::utf8FromPath(path));
    // Assigned only now, after every throw above has been passed.
    m_items = splitLines(text.str());
}

std::vector<std::string> CommandHistory::splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    // Only one byte-order mark is skipped, and only at the very start of the text.
    std::size_t i = text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size() : 0;
    std::string line;
    bool open = false; // a line has begun and not ended
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // CR LF counts as one line end, and a lone CR or LF as one each. For example "a\r\n\nb"
        // gives "a", "", "b".
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        line.push_back(c);
        open = true;
    }
    // Text after the last line end still makes a line; text that ends with a line end adds no
    // empty line, and empty text gives no lines.
    if (open)
        lines.push_back(std::move(line));
    return lines;
}

} // namespace lumo::compose
