#include "log/RunCutter.h"

#include "base/Utf8Text.h"
#include "link/StatusLines.h"
#include "log/MessageRenderer.h"

#include <array>

namespace lumo::log {

std::string_view CutLine::runText(std::size_t i) const
{
    const std::size_t from = i == 0 ? 0 : entries[i - 1].end;
    return std::string_view(text).substr(from, entries[i].end - from);
}

std::string describeRuns(const CutLine& line)
{
    std::string out;
    for (std::size_t i = 0; i < line.entries.size(); ++i) {
        std::string_view run = line.runText(i);
        while (!run.empty() && run.front() == ' ')
            run.remove_prefix(1);
        while (!run.empty() && run.back() == ' ')
            run.remove_suffix(1);
        out += styleOf(line.entries[i].attr).name;
        out += '\t';
        out += run;
        out += '\n';
    }
    return out;
}

namespace {

constexpr std::size_t npos = std::string_view::npos;

constexpr std::string_view kCheckLabel = "CRC=";

// Steps after a keyword, one letter each:
//   A label all P   a label all D   0 label 0 P   V value all P   v value all D
//   R the rest of the working text as one run in P
//   F one more label all P for each of " ATTR= ", " FileSize= ", " TimeStamp= " in the line
//   I one more label all P when the line contains " RandID="
struct Keyword {
    std::string_view word;
    std::string_view steps;
};

constexpr Keyword kConfigKeywords[] = {
    {"InitConfig", "V"},    {"StopConfig", ""},     {"WriteEE", "AA0v"},    {"ReadEE", "AA"},
    {"Write I2C", "v"},     {"Read I2C", "AA"},     {"GetID", ""},          {"Reset", ""},
    {"Hardware:", "v"},     {"EraseFlash", "AA"},   {"WriteFlash", "AA0v"}, {"ReadFlash", "AA"},
    {"WriteReg", "A0v"},    {"ReadReg", "A"},       {"GetVersion", ""},     {"Erase ExtMem", ""},
    {"Write ExtMem", "AA0v"}, {"Read ExtMem", "AA"}, {"WriteFlash32", "AA0v"}, {"ReadFlash32", "AA"},
    {"Progress:", "A"},     {"ListFirstFile:", "AAF"}, {"ListNextFile", ""}, {"ChDir:", "A"},
    {"OpenFile:", "VA"},    {"CloseFile", ""},      {"ReadFile", "AA"},     {"WriteFile", "AAAv"},
    {"EraseFile:", "V"},    {"RandChangeID:", "AA"}, {"ReadLumoVar:", "V"},  {"WriteLumoVar:", "AA"},
    {"Description", "V"},
};

constexpr Keyword kConfigAnswerKeywords[] = {
    {"OK", ""},             {"Failed", ""},         {"ID", "AI"},           {"Data", "AA0v"},
    {"Read EEPROM", "AA0v"}, {"Read FLASH", "AA0v"}, {"Read I2C", "v"},      {"Read REG", "A0v"},
    {"Accessed", ""},       {"Version", "V"},       {"Hardware:", "V"},     {"Read ExtMem", "AA0v"},
    {"ReadFlash32", "AA0v"}, {"Description:", "V"}, {"ReadFile", "AA0v"},   {"WriteFile", "AA0v"},
    {"ListFirstFile:", "AAF"}, {"ListNextFile:", "AAF"}, {"ChDir", "V"},    {"OpenFile", "V"},
    {"CloseFile", "V"},     {"EraseFile", "V"},     {"ReadLumoVar:", "AA"}, {"Not supported", ""},
};

constexpr Keyword kAnswerKeywords[] = {
    {"Byte", "A"}, {"Array", "A0v"}, {"Long", "A"}, {"Double", "A"}, {"Line", "a"}, {"Text", "R"},
};

bool isBlank(char c) { return c == ' ' || c == TextMarker; }

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Cuts one message line.
class MessageCut {
public:
    MessageCut(std::string_view text, CutLine& out) : m_text(text), m_out(out)
    {
        const auto crc = text.rfind(kCheckLabel);
        if (crc != npos) {
            m_w = text.substr(0, crc);
            m_check = text.substr(crc);
            m_hasCheck = true;
        } else {
            m_w = text;
        }
    }

    void run()
    {
        // 1. the first word
        const std::size_t first = std::min(m_w.find(' '), m_w.size());
        emit(m_w, 0, first, Attr::Prikaz, Mode::Normal);
        m_pos = first;
        const std::string_view firstWord = m_w.substr(0, first);
        // 2. header
        label1(Attr::ID);
        label1(Attr::ID);
        label1(Attr::Delka);
        label1(Attr::UID);
        // 3. steps of the kind
        kindSteps(firstWord);
        // 4. what no step took
        gap(m_pos, m_w.size());
        // 5. the check field
        if (m_hasCheck) {
            const std::size_t end = wordEnd(m_check, 0);
            // Anything but "CRC=" and two hex digits is a damage mark: the whole field
            // then shows in its own colour.
            const bool intact = end == kCheckLabel.size() + 2 && isHexDigit(m_check[end - 2]) &&
                                isHexDigit(m_check[end - 1]) &&
                                m_check.find_first_not_of(' ', end) == std::string_view::npos;
            emit(m_check, 0, end, intact ? Attr::CRC : Attr::BadCRC, Mode::Normal);
            emit(m_check, end, m_check.size(), intact ? Attr::Data : Attr::BadCRC, Mode::Normal);
        }
        if (m_glue)
            addSeparator();
    }

private:
    enum class Mode {
        Normal,    // trimmed, one space after
        Value,     // as Normal, and follows a label-only run directly
        LabelOnly, // trimmed, the next run follows directly
        Rest,      // as handed in, nothing added
    };

    void addSeparator()
    {
        m_out.text.push_back(' ');
        ++m_out.entries.back().end;
        m_glue = false;
    }

    // Appends the run src[a, b) with markers removed; nothing when it is empty.
    bool emit(std::string_view src, std::size_t a, std::size_t b, Attr attr, Mode mode)
    {
        if (mode != Mode::Rest) {
            while (a < b && isBlank(src[a]))
                ++a;
            while (b > a && isBlank(src[b - 1]))
                --b;
        }
        bool any = false;
        for (std::size_t i = a; i < b && !any; ++i)
            any = src[i] != TextMarker;
        if (!any)
            return false;
        if (m_glue && mode != Mode::Value && mode != Mode::Rest)
            addSeparator();
        m_glue = false;
        std::string& t = m_out.text;
        // Markers are looked for up to b only: a search to the end of the line for every
        // run made a long line cost the square of its length.
        const std::string_view run = src.substr(0, b);
        for (std::size_t i = a; i < b;) {
            const auto m = run.find(TextMarker, i);
            const std::size_t stop = m == npos ? b : m;
            t.append(src.data() + i, stop - i);
            i = stop + 1;
        }
        if (mode == Mode::Normal || mode == Mode::Value)
            t.push_back(' ');
        m_out.entries.push_back({static_cast<std::uint32_t>(t.size()), attr});
        m_glue = mode == Mode::LabelOnly;
        m_separated = mode == Mode::Normal || mode == Mode::Value;
        return true;
    }

    void gap(std::size_t a, std::size_t b)
    {
        if (b > a)
            emit(m_w, a, b, Attr::Data, Mode::Normal);
    }

    static std::size_t skipSpaces(std::string_view s, std::size_t p)
    {
        while (p < s.size() && s[p] == ' ')
            ++p;
        return p;
    }

    // End of the word that starts at p; a marker opens a quoted stretch that runs to the
    // next marker (or the end) and belongs to the word.
    static std::size_t wordEnd(std::string_view s, std::size_t p)
    {
        while (p < s.size() && s[p] != ' ') {
            if (s[p] == TextMarker) {
                const auto close = s.find(TextMarker, p + 1);
                p = close == npos ? s.size() : close + 1;
            } else {
                ++p;
            }
        }
        return p;
    }

    // One past the first "=" or ":" of s[a, b) outside quoted stretches, or npos.
    static std::size_t labelEnd(std::string_view s, std::size_t a, std::size_t b)
    {
        for (std::size_t i = a; i < b; ++i) {
            const char c = s[i];
            if (c == TextMarker) {
                const auto close = s.find(TextMarker, i + 1);
                if (close == npos || close >= b)
                    return npos;
                i = close;
            } else if (c == '=' || c == ':') {
                return i + 1;
            }
        }
        return npos;
    }

    struct Word {
        std::size_t begin, end, label;
    };

    // The next label word at or after p (the rest of a word counts when p is inside it).
    bool nextLabelWord(std::size_t p, Word& w) const
    {
        for (;;) {
            const std::size_t a = skipSpaces(m_w, p);
            if (a >= m_w.size())
                return false;
            const std::size_t b = wordEnd(m_w, a);
            const std::size_t l = labelEnd(m_w, a, b);
            if (l != npos) {
                w = {a, b, l};
                return true;
            }
            p = b;
        }
    }

    // From b over the words that are not label words.
    std::size_t extendOverValues(std::size_t b) const
    {
        for (;;) {
            const std::size_t c = skipSpaces(m_w, b);
            if (c >= m_w.size())
                return b;
            const std::size_t d = wordEnd(m_w, c);
            if (labelEnd(m_w, c, d) != npos)
                return b;
            b = d;
        }
    }

    bool label1(Attr attr)
    {
        Word w;
        if (!nextLabelWord(m_pos, w))
            return false;
        gap(m_pos, w.begin);
        emit(m_w, w.begin, w.end, attr, Mode::Normal);
        m_pos = w.end;
        return true;
    }

    bool labelAll(Attr attr)
    {
        Word w;
        if (!nextLabelWord(m_pos, w))
            return false;
        gap(m_pos, w.begin);
        const std::size_t end = extendOverValues(w.end);
        emit(m_w, w.begin, end, attr, Mode::Normal);
        m_pos = end;
        return true;
    }

    bool label0(Attr attr)
    {
        Word w;
        if (!nextLabelWord(m_pos, w))
            return false;
        gap(m_pos, w.begin);
        emit(m_w, w.begin, w.label, attr, Mode::LabelOnly);
        m_pos = w.label;
        return true;
    }

    // The next word from the position, or the rest of the current word.
    bool valueStep(Attr attr, bool all)
    {
        std::size_t a = m_pos;
        if (a >= m_w.size() || m_w[a] == ' ')
            a = skipSpaces(m_w, a);
        if (a >= m_w.size())
            return false;
        std::size_t end = wordEnd(m_w, a);
        if (all)
            end = extendOverValues(end);
        emit(m_w, a, end, attr, Mode::Value);
        m_pos = end;
        return true;
    }

    void rest(Attr attr)
    {
        std::size_t a = m_pos;
        // The space that separates it from the previous run is that run's own.
        if (m_separated && a < m_w.size() && m_w[a] == ' ')
            ++a;
        emit(m_w, a, m_w.size(), attr, Mode::Rest);
        m_pos = m_w.size();
    }

    bool keyword(std::string_view k)
    {
        const std::size_t p = m_pos;
        if (p + k.size() + 2 > m_w.size() || m_w[p] != ' ' || m_w.compare(p + 1, k.size(), k) != 0 ||
            m_w[p + 1 + k.size()] != ' ')
            return false;
        emit(m_w, p + 1, p + 1 + k.size(), Attr::Prikaz, Mode::Normal);
        m_pos = p + 1 + k.size();
        return true;
    }

    bool prefixQuestion()
    {
        if (m_w.compare(m_pos, 3, " ?:") != 0)
            return false;
        const std::size_t a = m_pos + 1;
        const std::size_t b = wordEnd(m_w, a);
        emit(m_w, a, b, Attr::Prikaz, Mode::Normal);
        m_pos = b;
        return true;
    }

    bool prefixUnknown()
    {
        if (m_w.compare(m_pos, 5, " ?<0x") != 0)
            return false;
        const std::size_t a = m_pos + 1;
        const auto gt = m_w.find('>', a);
        const std::size_t b = gt == npos ? wordEnd(m_w, a) : gt + 1;
        emit(m_w, a, b, Attr::Prikaz, Mode::Normal);
        m_pos = b;
        return true;
    }

    void steps(std::string_view list)
    {
        for (char s : list) {
            switch (s) {
            case 'A': labelAll(Attr::Params); break;
            case 'a': labelAll(Attr::Data); break;
            case '0': label0(Attr::Params); break;
            case 'V': valueStep(Attr::Params, true); break;
            case 'v': valueStep(Attr::Data, true); break;
            case 'R': rest(Attr::Params); break;
            case 'F':
                for (std::string_view probe : {" ATTR= ", " FileSize= ", " TimeStamp= "})
                    if (m_text.find(probe) != npos)
                        labelAll(Attr::Params);
                break;
            case 'I':
                if (m_text.find(" RandID=") != npos)
                    labelAll(Attr::Params);
                break;
            default: break;
            }
        }
    }

    template <std::size_t N>
    void keywords(const Keyword (&table)[N])
    {
        for (const auto& k : table) {
            if (keyword(k.word)) {
                steps(k.steps);
                break;
            }
        }
    }

    void kindSteps(std::string_view first)
    {
        if (first == "Byte" || first == "Accept" || first == "Long") {
            label1(Attr::Params);
            label1(Attr::Params);
        } else if (first == "Array" || first == "Double") {
            label1(Attr::Params);
            labelAll(Attr::Params);
        } else if (first == "Wait") {
            label1(Attr::Params);
        } else if (first == "Error") {
            labelAll(Attr::Params);
        } else if (first == "Line") {
            Word w;
            if (nextLabelWord(m_pos, w) && m_w.compare(w.begin, 3, "ID=") == 0) {
                label1(Attr::Params);
                valueStep(Attr::Params, false);
            }
        } else if (first == "Extended") {
            label1(Attr::Params);
            while (labelAll(Attr::Params)) {
            }
        } else if (first == "Text") {
            label0(Attr::Params);
            rest(Attr::Data);
        } else if (first == "Config") {
            keywords(kConfigKeywords);
            if (prefixUnknown())
                steps("v");
        } else if (first == "ConfigAnswer") {
            keywords(kConfigAnswerKeywords);
            if (prefixUnknown())
                steps("v");
        } else if (first == "Answer") {
            keywords(kAnswerKeywords);
            if (prefixQuestion())
                steps("0v");
        }
    }

    std::string_view m_text;
    std::string_view m_w;
    std::string_view m_check;
    bool m_hasCheck = false;
    CutLine& m_out;
    std::size_t m_pos = 0;
    bool m_glue = false;      // the last run was label-only
    bool m_separated = false; // the last run ended with its separator space
};

// The whole text, markers removed, as one run.
void plainRun(std::string_view s, Attr attr, CutLine& out)
{
    const std::size_t before = out.text.size();
    for (char c : s)
        if (c != TextMarker)
            out.text.push_back(c);
    if (out.text.size() > before)
        out.entries.push_back({static_cast<std::uint32_t>(out.text.size()), attr});
}

} // namespace

LineKind lineKindOf(std::string_view text)
{
    for (auto s : link::status::kTexts)
        if (text == s)
            return LineKind::Status;
    for (auto s : link::status::kPrefixes)
        if (text.starts_with(s))
            return LineKind::Status;
    if (text.starts_with(link::status::kDeviceKey))
        return LineKind::DeviceKey;
    if (text.starts_with("t="))
        return LineKind::Time;
    if (text.starts_with(kSentPrefix))
        return LineKind::Sent;
    return LineKind::Message;
}

void RunCutter::cut(std::string_view text, CutLine& out)
{
    out.clear();
    if (text.empty())
        return;
    if (!base::validUtf8(text, m_valid))
        text = m_valid;
    // A time column ("[+0:00:12.345] ") before a message line.
    if (text.starts_with('[')) {
        const auto close = text.find("] ");
        if (close != npos) {
            plainRun(text.substr(0, close + 2), Attr::Time, out);
            text.remove_prefix(close + 2);
        }
    }
    switch (lineKindOf(text)) {
    case LineKind::Sent: {
        // "Vysláno [time] ×5 " in its own colour, then the message as received ones show.
        const auto sign = text.find(kRepeatSign);
        const auto space = sign == npos ? npos : text.find(' ', sign);
        const std::size_t split = space == npos ? text.size() : space + 1;
        plainRun(text.substr(0, split), Attr::Sent, out);
        if (split < text.size())
            MessageCut(text.substr(split), out).run();
        break;
    }
    case LineKind::Status: plainRun(text, Attr::Status, out); break;
    case LineKind::Time: plainRun(text, Attr::Time, out); break;
    case LineKind::DeviceKey:
        plainRun(link::status::kDeviceKey, Attr::Prikaz, out);
        plainRun(text.substr(link::status::kDeviceKey.size()), Attr::Params, out);
        break;
    case LineKind::Message: MessageCut(text, out).run(); break;
    }
}

} // namespace lumo::log
