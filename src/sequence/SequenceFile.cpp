/*
 * Parses sequence text into a SequenceFile of cases and steps, checking each line as it is read
 * and stopping at the first line it refuses. Parser splits the text into lines and hands each to
 * line(), which strips the comment, reads the keyword and appends a checked Step to the current
 * case. Name lines open new cases and close the previous one, which must hold a step. The first
 * error, with file name and line number, is kept in the Parser and returned in a ParseOutcome
 * without a file. loadSequence reads a file from disk and passes its text and bare file name on.
 */
#include "sequence/SequenceFile.h"

#include "base/FileError.h"
#include "base/Utf8Path.h"
#include "base/Utf8Text.h"
#include "compose/MessageSender.h"
#include "compose/MessageText.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace lumo::sequence {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    // Once a non-blank character exists, find_last_not_of cannot fail, so the length is never
    // computed from npos.
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// The line without its comment: from a "#" that starts the line or follows a blank.
std::string_view withoutComment(std::string_view line)
{
    // In "a#b" the "#" is kept, so an expression may contain one as long as no blank precedes it.
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

// Splits off the first blank-separated word.
std::string_view firstWord(std::string_view s, std::string_view& rest)
{
    // find_first_of gives npos when no blank exists. min turns that into the length, so the whole
    // string is the word and rest is empty.
    const auto end = std::min(s.find_first_of(kBlanks), s.size());
    rest = trimmed(s.substr(end));
    return s.substr(0, end);
}

bool allDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// "500ms", "2s", "1.5s" in milliseconds; an error text otherwise.
std::optional<std::int64_t> readTime(std::string_view word, std::string& error)
{
    const std::string shown = "„" + std::string(word) + "“";
    std::string_view number;
    bool seconds = false;
    // The size checks demand a character before the unit. "ms" alone therefore falls to the
    // seconds branch as the number "m" and is refused as not a number.
    if (word.size() > 2 && word.substr(word.size() - 2) == "ms") {
        number = word.substr(0, word.size() - 2);
    } else if (word.size() > 1 && word.back() == 's') {
        number = word.substr(0, word.size() - 1);
        seconds = true;
    } else {
        error = "čas " + shown + " nemá jednotku (ms nebo s), například 500ms nebo 2s";
        return std::nullopt;
    }
    const auto point = number.find('.');
    std::string_view whole = number.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view{} : number.substr(point + 1);
    // A decimal point is allowed only with seconds and needs digits on both sides. "1.5s" passes;
    // "1.5ms", ".5s" and "1.s" are refused.
    if (!allDigits(whole) || (point != std::string_view::npos && (!seconds || !allDigits(fraction)))) {
        error = "čas " + shown + " není číslo s jednotkou ms nebo s, například 500ms nebo 1.5s";
        return std::nullopt;
    }
    // Compared before it is multiplied, so that no count of digits can overflow.
    const std::int64_t limit = seconds ? kMaxStepMs / 1000 : kMaxStepMs;
    std::int64_t value = 0;
    // Digits stop being added once the value passes the limit, so it stays at most ten times the
    // limit plus 9. The seconds multiplication cannot overflow, and the check below still refuses
    // the value.
    for (char c : whole) {
        value = value * 10 + (c - '0');
        if (value > limit)
            break;
    }
    if (seconds) {
        value *= 1000;
        // Thousandths count; finer digits are below what the clock tells.
        std::int64_t scale = 100;
        // Only three fraction digits count, weighted 100, 10 and 1 ms. For example, "1.2345s"
        // gives 1000 + 200 + 30 + 4 = 1234 ms.
        for (std::size_t i = 0; i < fraction.size() && scale > 0; ++i, scale /= 10)
            value += (fraction[i] - '0') * scale;
    }
    // The limit is inclusive: "3600s" is accepted, while "3600.5s" is refused.
    if (value > kMaxStepMs) {
        error = "čas " + shown + " je delší než " + std::to_string(kMaxStepMs / 1000) + " s";
        return std::nullopt;
    }
    // "0s" and "0.0004s" both read as 0 and are refused.
    if (value <= 0) {
        error = "čas " + shown + " musí být delší než 0 ms";
        return std::nullopt;
    }
    return value;
}

class Parser {
public:
    explicit Parser(const std::string& fileName) : m_fileName(fileName)
    {
        m_file.name = fileName;
        const auto dot = fileName.rfind('.');
        // The implicit case is named after the file without its last extension, the same rule the
        // JUnit report uses for its class name.
        m_implicitName = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    }

    ParseOutcome run(std::string_view text)
    {
        // The byte order mark is skipped so that it does not stick to the first keyword.
        if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
            text.remove_prefix(kByteOrderMark.size());
        int number = 0;
        std::size_t pos = 0;
        while (pos < text.size()) {
            // A line ends at "\r\n", "\r" or "\n", and "\r\n" counts as one line end.
            auto end = text.find_first_of("\r\n", pos);
            if (end == std::string_view::npos)
                end = text.size();
            ++number;
            if (!line(number, text.substr(pos, end - pos)))
                return {std::nullopt, m_error};
            pos = end;
            if (pos < text.size() && text[pos] == '\r')
                ++pos;
            if (pos < text.size() && text[pos] == '\n')
                ++pos;
        }
        // The last case is closed after the final line, so a trailing name with no step is refused
        // at its name line. The file reaches the empty check only when it has no name and no step
        // line.
        if (!m_file.cases.empty() && !closeCase())
            return {std::nullopt, m_error};
        if (m_file.cases.empty())
            return {std::nullopt, m_fileName + ": soubor neobsahuje žádný krok"};
        return {std::move(m_file), {}};
    }

private:
    bool fail(int number, const std::string& what)
    {
        m_error = m_fileName + ", řádek " + std::to_string(number) + ": " + what;
        return false;
    }

    // A case whose "name" line has no step after it is refused at that line.
    bool closeCase()
    {
        const TestCase& last = m_file.cases.back();
        if (last.steps.empty())
            return fail(last.line, "případ „" + last.name + "“ nemá žádný krok");
        return true;
    }

    TestCase& currentCase()
    {
        if (m_file.cases.empty())
            m_file.cases.push_back({m_implicitName, 0, {}});
        return m_file.cases.back();
    }

    bool line(int number, std::string_view raw)
    {
        std::string fixed;
        // The line is only checked here and fixed is not used, so one invalid byte refuses the
        // whole file.
        if (!base::validUtf8(raw, fixed))
            return fail(number, "řádek není platný text v UTF-8");
        const std::string_view content = trimmed(withoutComment(raw));
        if (content.empty())
            return true;
        std::string_view rest;
        const std::string_view keyword = firstWord(content, rest);
        Step step;
        step.line = number;
        step.source = std::string(content);

        if (keyword == "name") {
            if (rest.empty())
                return fail(number, "name bez názvu případu");
            // Steps in the implicit case followed by a name are refused at the first of those
            // steps. A file therefore either has no name lines or starts its steps after one.
            if (!m_file.cases.empty()) {
                if (m_file.cases.back().line == 0)
                    return fail(m_file.cases.back().steps.front().line,
                                "krok před prvním name nepatří žádnému případu");
                if (!closeCase())
                    return false;
            }
            m_file.cases.push_back({std::string(rest), number, {}});
            return true;
        }
        if (keyword == "repeat") {
            // At most two digits are read, so stoi cannot overflow. The count must lie between 1
            // and kMaxRepeatCount.
            if (!allDigits(rest) || rest.size() > 2 || std::stoi(std::string(rest)) < 1 ||
                std::stoi(std::string(rest)) > compose::kMaxRepeatCount)
                return fail(number, "repeat potřebuje počet opakování 1 až " +
                                        std::to_string(compose::kMaxRepeatCount) + ", ne „" + std::string(rest) + "“");
            // The count is never reset, so it carries across cases into every later send. Sends
            // before any repeat carry 0, which leaves the count to the runner.
            m_repeatCount = std::stoi(std::string(rest));
            return true;
        }
        if (keyword == "send") {
            if (rest.empty())
                return fail(number, "send bez textu zprávy");
            // The text is turned into bytes here, so an empty or oversized message is refused at
            // parse time and not when it is sent.
            const bus::Bytes bytes = compose::sendBytes(rest);
            if (bytes.empty())
                return fail(number, "text zprávy „" + std::string(rest) + "“ neobsahuje žádný bajt");
            if (bytes.size() > compose::kMaxSentMessageBytes)
                return fail(number, compose::tooLongText(bytes.size()));
            // Any fields unfilledFields reports are listed, comma-separated, in the error.
            const auto unfilled = compose::unfilledFields(rest, nullptr);
            if (!unfilled.empty()) {
                std::string list;
                for (const auto& f : unfilled)
                    list += (list.empty() ? "" : ", ") + f;
                return fail(number, "zpráva obsahuje nevyplněná pole (" + list + ") a odešla by zkrácená");
            }
            step.kind = StepKind::Send;
            step.text = std::string(rest);
            step.repeatCount = m_repeatCount;
        } else if (keyword == "expect" || keyword == "none" || keyword == "wait") {
            std::string_view expression;
            // The first word after the keyword is the time; everything after it, trimmed, is the
            // expression, which may therefore contain blanks.
            const std::string_view timeWord = firstWord(rest, expression);
            if (timeWord.empty())
                return fail(number, std::string(keyword) + " bez času, například " + std::string(keyword) + " 2s");
            std::string error;
            const auto ms = readTime(timeWord, error);
            if (!ms)
                return fail(number, error);
            step.timeMs = *ms;
            if (keyword == "wait") {
                if (!expression.empty())
                    return fail(number, "za časem wait nesmí nic být (zbývá „" + std::string(expression) + "“)");
                step.kind = StepKind::Wait;
            } else {
                if (expression.empty())
                    return fail(number, std::string(keyword) + " bez regulárního výrazu");
                try {
                    // The expression is compiled once here and held by shared pointer, so copies
                    // of the Step share one regex. A pattern std::regex rejects becomes an error
                    // naming the expression and the library's reason.
                    step.regex = std::make_shared<const std::regex>(std::string(expression), std::regex::ECMAScript);
                } catch (const std::regex_error& e) {
                    return fail(number, "neplatný regulární výraz „" + std::string(expression) + "“ (" + e.what() + ")");
                }
                step.kind = keyword == "expect" ? StepKind::Expect : StepKind::None;
                step.text = std::string(expression);
            }
        } else {
            return fail(number, "neznámý krok „" + std::string(keyword) +
                                    "“ (umím name, send, expect, none, wait, repeat)");
        }
        // Every send, expect, none and wait step ends up here, appended to the current case.
        currentCase().steps.push_back(std::move(step));
        return true;
    }

    std::string m_fileName;
    std::string m_implicitName;
    SequenceFile m_file;
    std::string m_error;
    int m_repeatCount = 0;
};

} // namespace

ParseOutcome parseSequence(std::string_view text, const std::string& fileName)
{
    return Parser(fileName).run(text);
}

ParseOutcome loadSequence(const std::filesystem::path& path)
{
    const std::string shown = base::utf8FromPath(path);
    std::error_code ec;
    // A folder opens like a file here and reads as empty.
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps every carriage return for the parser's own line splitting. A failed open
    // and a folder both give the cannot-open text with the full path.
    if (!in || std::filesystem::is_directory(path, ec))
        return {std::nullopt, base::FileError::cannotOpenText(shown)};
    std::ostringstream text;
    text << in.rdbuf();
    // Only a hard read error counts here; reaching the file's end is how the copy normally stops.
    if (in.bad())
        return {std::nullopt, "Chyba při čtení souboru " + shown};
    // Errors and reports from here on name the file by its bare name, without its folder.
    return parseSequence(text.str(), base::utf8FromPath(path.filename()));
}

} // namespace lumo::sequence
