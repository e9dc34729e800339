/*
 * Turns capture events into text lines and back, and streams them out of a file. The writers
 * append whole lines, with times written by appendTime, and appendCaptureEvent picks one by event
 * kind; parseCaptureLine reverses them, splitting words at single spaces and handing header lines
 * to parseHeader. CaptureReader reads the file in chunks of kReadChunk bytes. nextLine cuts those
 * chunks into lines, joining a line that crosses a chunk boundary in m_partial, and next() parses
 * each line. It keeps segment state so that only lines after a readable header are returned, and
 * it counts every problem while keeping the text of the first ones with their line numbers.
 */
#include "bus/CaptureFile.h"

#include "base/FileError.h"
#include "base/HexText.h"
#include "base/Utf8Text.h"
#include "base/Utf8Path.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace lumo::bus {

namespace {

constexpr std::string_view kMessageWord = "msg";
constexpr std::string_view kStatusWord = "link";
constexpr std::string_view kLostWord = "lost";
constexpr std::string_view kHwPrefix = "hw=";
constexpr std::string_view kStartPrefix = "start=";
constexpr std::int64_t kUsPerSecond = 1'000'000;
// Seconds since 1970 take at most this many digits (year 33658), so nothing overflows.
constexpr std::size_t kMaxSecondDigits = 12;
// Size of the reader's buffer; it is far larger than kMaxLineBytes, so a line of allowed length
// lies in at most two fills of the buffer.
constexpr std::size_t kReadChunk = 1 << 20;

// 24 chars hold any 64-bit value (at most 20 digits), so to_chars cannot fail and r.ptr marks the
// end of the digits.
void appendDecimal(std::string& out, std::uint64_t value)
{
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr);
}

// "<seconds>.<microseconds, six digits>"
void appendTime(std::string& out, std::int64_t utcUs)
{
    // Negative times are written as 0. Example: 12000007 gives "12.000007", and 5 gives
    // "0.000005", because the fraction is always padded to six digits from the right.
    const std::uint64_t us = utcUs < 0 ? 0 : static_cast<std::uint64_t>(utcUs);
    appendDecimal(out, us / kUsPerSecond);
    out.push_back('.');
    std::uint32_t frac = static_cast<std::uint32_t>(us % kUsPerSecond);
    char six[6];
    for (int i = 5; i >= 0; --i) {
        six[i] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    out.append(six, 6);
}

// Copies valid UTF-8 sequences and printable ASCII unchanged and doubles each backslash. Control
// bytes, 0x7F and any lead byte for which utf8SequenceLength gives 0 become "\xHH", so a tab
// becomes "\x09". unescape reverses all of these.
void appendEscaped(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = base::utf8SequenceLength(text, i);
            if (n > 0) {
                out.append(text.substr(i, n));
                i += n;
                continue;
            }
        } else if (c >= 0x20 && c != 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (c == '\\') {
            out += "\\\\";
        } else {
            out += "\\x";
            base::appendHex2(out, c);
        }
        ++i;
    }
}

// Accepts only "\\" and "\xHH" after a backslash. A lone backslash, another letter, or "\x"
// without two characters after it makes the whole text fail. Other bytes, control bytes included,
// are copied as they are.
bool unescape(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out.push_back('\\');
            ++i;
            continue;
        }
        if (i + 3 < text.size() && text[i + 1] == 'x') {
            const int h = base::hexDigitValue(text[i + 2]);
            const int l = base::hexDigitValue(text[i + 3]);
            if (h < 0 || l < 0)
                return false;
            out.push_back(static_cast<char>(h * 16 + l));
            i += 3;
            continue;
        }
        return false;
    }
    return true;
}

// Splits off the word up to the next space; rest is what follows that space.
std::string_view takeWord(std::string_view& rest)
{
    // Two spaces in a row give an empty word. With no space left, the whole rest is the word and
    // rest becomes empty.
    const std::size_t sp = rest.find(' ');
    std::string_view word = rest.substr(0, sp);
    rest = sp == std::string_view::npos ? std::string_view{} : rest.substr(sp + 1);
    return word;
}

// Needs 1 to 12 digits, a dot and exactly six digits, so "12.5" is rejected. Twelve digits times
// 1'000'000 stays below the int64 range.
bool parseTime(std::string_view text, std::int64_t& utcUs)
{
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot > kMaxSecondDigits || text.size() - dot - 1 != 6)
        return false;
    std::int64_t seconds = 0, micro = 0;
    for (std::size_t i = 0; i < dot; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        seconds = seconds * 10 + (text[i] - '0');
    }
    for (std::size_t i = dot + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        micro = micro * 10 + (text[i] - '0');
    }
    utcUs = seconds * kUsPerSecond + micro;
    return true;
}

bool parseDecimal(std::string_view text, std::int64_t max, std::int64_t& value)
{
    // At most 18 digits, so value * 10 cannot overflow; max is checked only after all the digits
    // are read.
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= max;
}

// "XX XX XX": pairs of hex digits separated by single spaces.
bool parseBytes(std::string_view text, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    // n pairs take 3n - 1 characters: "01 A2" has 5, and (5 + 1) % 3 == 0. A trailing space or a
    // lone digit breaks this rule.
    if (text.empty() || (text.size() + 1) % 3 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 3) {
        const int h = base::hexDigitValue(text[i]);
        const int l = base::hexDigitValue(text[i + 1]);
        // The character after each pair, when there is one, must be a single space.
        if (h < 0 || l < 0 || (i + 2 < text.size() && text[i + 2] != ' '))
            return false;
        bytes.push_back(static_cast<std::uint8_t>(h * 16 + l));
    }
    // More than 255 bytes is rejected, the same cap that appendCaptureMessage applies when
    // writing.
    return bytes.size() <= kCaptureMaxMessageBytes;
}

CaptureLineKind malformed(std::string& detail, const char* what)
{
    detail = what;
    return CaptureLineKind::Malformed;
}

CaptureLineKind parseHeader(std::string_view rest, CaptureEvent& event, std::string& detail)
{
    const std::string_view version = takeWord(rest);
    if (version.empty())
        return malformed(detail, "hlavičce chybí verze");
    // The version is compared as text, so "01" counts as an unknown version, not as 1.
    if (version != "1") {
        detail.assign(version);
        return CaptureLineKind::UnknownVersion;
    }
    bool haveStart = false;
    while (!rest.empty()) {
        const std::string_view field = takeWord(rest);
        // Only start= is read; if it occurs more than once, the last one wins.
        if (field.substr(0, kStartPrefix.size()) == kStartPrefix) {
            if (!parseTime(field.substr(kStartPrefix.size()), event.utcUs))
                return malformed(detail, "hlavička má neplatný začátek záznamu");
            haveStart = true;
        }
        // Other fields are for people and later versions of this one.
    }
    if (!haveStart)
        return malformed(detail, "hlavičce chybí začátek záznamu (start=)");
    // The fields that only Message and text events use are reset, because the caller reuses event.
    event.kind = CaptureEvent::Kind::Start;
    event.hwDelta = -1;
    event.bytes.clear();
    event.text.clear();
    return CaptureLineKind::Header;
}

} // namespace

void appendCaptureHeader(std::string& out, std::int64_t startUtcUs)
{
    out += kCaptureMagic;
    out += ' ';
    // Writes kCaptureVersion, which parseHeader accepts only when it reads as the text "1".
    appendDecimal(out, kCaptureVersion);
    out += ' ';
    out += kStartPrefix;
    appendTime(out, startUtcUs);
    out += '\n';
}

void appendCaptureMessage(std::string& out, std::int64_t utcUs, const std::uint8_t* bytes, std::size_t count,
                          std::int32_t hwDelta)
{
    // An empty message writes nothing, since parseBytes rejects a line with no bytes.
    if (count == 0)
        return;
    count = std::min(count, kCaptureMaxMessageBytes);
    appendTime(out, utcUs);
    out += ' ';
    out += kMessageWord;
    // hw= is written only in the range that the reader accepts (parseDecimal with max 0xFFFF).
    if (hwDelta >= 0 && hwDelta <= 0xFFFF) {
        out += ' ';
        out += kHwPrefix;
        appendDecimal(out, static_cast<std::uint64_t>(hwDelta));
    }
    for (std::size_t i = 0; i < count; ++i) {
        out += ' ';
        base::appendHex2(out, bytes[i]);
    }
    out += '\n';
}

void appendCaptureText(std::string& out, CaptureEvent::Kind kind, std::int64_t utcUs, std::string_view text)
{
    // An empty text writes nothing, because the parser reports an empty text as malformed.
    if (text.empty())
        return;
    appendTime(out, utcUs);
    out += ' ';
    out += kind == CaptureEvent::Kind::LinkLost ? kLostWord : kStatusWord;
    out += ' ';
    appendEscaped(out, text);
    out += '\n';
}

void appendCaptureEvent(std::string& out, const CaptureEvent& e)
{
    switch (e.kind) {
    case CaptureEvent::Kind::Start:
        appendCaptureHeader(out, e.utcUs);
        break;
    case CaptureEvent::Kind::Message:
        appendCaptureMessage(out, e.utcUs, e.bytes.data(), e.bytes.size(), e.hwDelta);
        break;
    case CaptureEvent::Kind::Status:
    case CaptureEvent::Kind::LinkLost:
        appendCaptureText(out, e.kind, e.utcUs, e.text);
        break;
    }
}

CaptureLineKind parseCaptureLine(std::string_view line, CaptureEvent& event, std::string& detail)
{
    // Dropping a trailing '\r' lets files with CRLF line ends parse.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // Blank and whitespace-only lines are caught first, so line.front() never runs on an empty
    // view.
    if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#')
        return CaptureLineKind::Ignored;

    std::string_view rest = line;
    const std::string_view first = takeWord(rest);
    if (first == kCaptureMagic)
        return parseHeader(rest, event, detail);
    if (!parseTime(first, event.utcUs))
        return malformed(detail, "neplatný čas");
    const std::string_view word = takeWord(rest);
    if (word == kMessageWord) {
        event.kind = CaptureEvent::Kind::Message;
        event.text.clear();
        event.hwDelta = -1;
        // hw= is optional and must come directly after "msg".
        if (rest.substr(0, kHwPrefix.size()) == kHwPrefix) {
            std::int64_t hw = 0;
            if (!parseDecimal(takeWord(rest).substr(kHwPrefix.size()), 0xFFFF, hw))
                return malformed(detail, "neplatný časový údaj konfigurátoru (hw=)");
            event.hwDelta = static_cast<std::int32_t>(hw);
        }
        if (!parseBytes(rest, event.bytes))
            return malformed(detail, "neplatné bajty zprávy");
        return CaptureLineKind::Event;
    }
    if (word == kStatusWord || word == kLostWord) {
        event.kind = word == kStatusWord ? CaptureEvent::Kind::Status : CaptureEvent::Kind::LinkLost;
        event.hwDelta = -1;
        event.bytes.clear();
        if (!unescape(rest, event.text))
            return malformed(detail, "neplatná úniková sekvence v textu");
        if (event.text.empty())
            return malformed(detail, "chybí text události");
        return CaptureLineKind::Event;
    }
    return malformed(detail, "neznámý druh události");
}

// ---- CaptureReader ----------------------------------------------------------------------

CaptureReader::CaptureReader(const std::string& path) : m_path(path)
{
    m_file = base::openFile(base::pathFromUtf8(path), "rb");
    if (!m_file)
        throw base::FileError("Záznam " + path + " nelze otevřít: " + std::strerror(errno));
    // The buffer is left uninitialised; only the bytes in [m_pos, m_end) that fread filled are
    // ever read.
    m_buffer = std::make_unique_for_overwrite<char[]>(kReadChunk);
}

CaptureReader::~CaptureReader()
{
    if (m_file)
        std::fclose(m_file);
}

// Every problem is counted, but only the first kMaxKeptProblems keep their text.
void CaptureReader::problem(std::uint64_t line, std::string text)
{
    ++m_problemCount;
    if (m_problems.size() < kMaxKeptProblems)
        m_problems.push_back({line, "řádek " + std::to_string(line) + ": " + std::move(text)});
}

// The returned view points into m_buffer or m_partial and is valid only until the next call. When
// a line goes past kMaxLineBytes its bytes are dropped, m_overlong is set, and the line is still
// returned so that next() can report it.
bool CaptureReader::nextLine(std::string_view& line)
{
    for (;;) {
        if (m_pos < m_end) {
            const char* start = m_buffer.get() + m_pos;
            const char* nl = static_cast<const char*>(std::memchr(start, '\n', m_end - m_pos));
            if (nl) {
                const std::size_t n = static_cast<std::size_t>(nl - start);
                m_pos += n + 1;
                ++m_line;
                if (m_partial.empty() && !m_overlong) {
                    line = std::string_view(start, n);
                    // A line that lies wholly in the buffer is returned as a view but is still
                    // flagged when it is over the limit.
                    m_overlong = n > kMaxLineBytes;
                } else {
                    if (!m_overlong && m_partial.size() + n <= kMaxLineBytes)
                        m_partial.append(start, n);
                    else
                        m_overlong = true;
                    line = m_partial;
                }
                return true;
            }
            // No newline is left in the buffer, so the tail is stashed in m_partial before fread
            // overwrites the buffer.
            const std::size_t n = m_end - m_pos;
            if (!m_overlong && m_partial.size() + n <= kMaxLineBytes)
                m_partial.append(start, n);
            else
                m_overlong = true;
            m_pos = m_end;
        }
        if (m_eof) {
            // A leftover part of a line at the end of the file means the file ended inside a line;
            // that line is dropped and recorded in m_cutShort.
            if (!m_partial.empty() || m_overlong)
                m_cutShort = true;
            return false;
        }
        m_end = std::fread(m_buffer.get(), 1, kReadChunk, m_file);
        m_pos = 0;
        // A short read means either the end of the file or an error, and ferror tells them apart.
        if (m_end < kReadChunk) {
            if (std::ferror(m_file))
                throw base::FileError("Záznam " + m_path + " nelze přečíst: " + std::strerror(errno));
            m_eof = true;
        }
    }
}

bool CaptureReader::next(CaptureEvent& event)
{
    std::string_view line;
    while (nextLine(line)) {
        // The flag belongs to this line only and is cleared so that the next line starts fresh.
        const bool overlong = m_overlong;
        m_overlong = false;
        CaptureLineKind kind;
        if (overlong) {
            kind = CaptureLineKind::Malformed;
            m_detail = "řádek je příliš dlouhý";
        } else {
            kind = parseCaptureLine(line, event, m_detail);
        }
        // m_partial is cleared only after parsing, because line may point into it.
        m_partial.clear();
        switch (kind) {
        case CaptureLineKind::Ignored:
            continue;
        case CaptureLineKind::Header:
            m_inSegment = true;
            m_sawHeader = true;
            return true;
        case CaptureLineKind::UnknownVersion:
            // Lines are skipped until the next header of a known version. m_startedSkipping stops
            // the missing-header report from being added as well.
            m_inSegment = false;
            m_startedSkipping = true;
            problem(m_line, "záznam verze „" + m_detail + "“ tento program neumí číst; jeho řádky přeskočeny");
            continue;
        case CaptureLineKind::Event:
        case CaptureLineKind::Malformed:
            // m_startedSkipping is never cleared, so the missing-header report appears at most
            // once per reader.
            if (!m_inSegment) {
                // Before any header: reported once for the whole stretch.
                if (!m_startedSkipping)
                    problem(m_line, "chybí hlavička záznamu („lumo-capture 1 start=…“); řádky až do hlavičky "
                                    "přeskočeny");
                m_startedSkipping = true;
                continue;
            }
            // Inside a segment, a malformed line is reported with its number and skipped; the next
            // line is tried.
            if (kind == CaptureLineKind::Malformed) {
                problem(m_line, m_detail + ", přeskočen");
                continue;
            }
            return true;
        }
    }
    return false;
}

} // namespace lumo::bus
