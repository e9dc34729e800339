/*
 * Turns a run's per-file results into one JUnit XML document, built as a single string in one pass
 * that also sums the totals for the outer testsuites element. Each file becomes a testsuite and
 * each case a testcase; failed cases carry a failure element and stopped cases a skipped one.
 * Every text taken from the results goes through xml() before it lands in an attribute or element.
 * Every time goes through seconds().
 */
#include "sequence/JUnitReport.h"

#include "base/Utf8Text.h"
#include "sequence/RunReport.h"

namespace lumo::sequence {

namespace {

// Escaped for an attribute value or element text alike.
std::string xml(const std::string& raw)
{
    // When validUtf8 finds raw invalid, the copy it wrote into fixed is escaped instead, so the
    // report stays valid UTF-8.
    std::string fixed;
    const std::string& text = base::validUtf8(raw, fixed) ? raw : fixed;
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // Tab, line feed and carriage return become character references because an XML parser
        // turns them into plain spaces inside an attribute value.
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        // Bytes of 0x80 and above are negative as char, and the cast keeps these parts of
        // multi-byte UTF-8 characters out of the control range.
        default:
            // No other control character may appear in an XML 1.0 document at all.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                out += "\xEF\xBF\xBD";
            else
                out += c;
        }
    }
    return out;
}

std::string seconds(std::int64_t ms)
{
    if (ms < 0)
        ms = 0;
    // Adding 1000 and dropping the leading 1 pads the fraction to three digits. For example, 1500
    // ms gives "1.500" and 5 ms gives "0.005". A negative time is clamped to 0 first.
    return std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1);
}

std::string className(const std::string& fileName)
{
    const auto dot = fileName.rfind('.');
    // "rele.lumotest" gives "rele". A name whose only dot comes first, such as ".lumotest", is
    // kept whole.
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

} // namespace

std::string junitXml(const std::vector<FileResult>& results)
{
    int tests = 0, failures = 0, skipped = 0;
    std::int64_t totalMs = 0;
    std::string suites;
    for (const FileResult& file : results) {
        const int failed = file.failed();
        // Cases that neither passed nor failed are the stopped ones, reported as skipped; errors
        // is always written as 0.
        const int stopped = static_cast<int>(file.cases.size()) - failed - file.passed();
        tests += static_cast<int>(file.cases.size());
        failures += failed;
        skipped += stopped;
        totalMs += file.durationMs;
        suites += "  <testsuite name=\"" + xml(file.fileName) + "\" tests=\"" + std::to_string(file.cases.size()) +
                  "\" failures=\"" + std::to_string(failed) + "\" errors=\"0\" skipped=\"" + std::to_string(stopped) +
                  "\" time=\"" + seconds(file.durationMs) + "\">\n";
        for (const CaseResult& c : file.cases) {
            suites += "    <testcase name=\"" + xml(c.name) + "\" classname=\"" + xml(className(file.fileName)) +
                      "\" file=\"" + xml(file.fileName) + "\" line=\"" +
                      std::to_string(c.outcome == CaseOutcome::Failed ? c.failedLine : c.line) + "\" time=\"" +
                      seconds(c.durationMs) + "\"";
            if (c.outcome == CaseOutcome::Passed) {
                suites += "/>\n";
                continue;
            }
            suites += ">\n";
            if (c.outcome == CaseOutcome::Stopped) {
                suites += "      <skipped message=\"zastaveno před koncem případu\"/>\n";
            } else {
                std::string detail = file.fileName + ", řádek " + std::to_string(c.failedLine) + ": " + c.failedStep +
                                     "\n" + c.failure + "\n";
                if (!c.lastLines.empty()) {
                    detail += "poslední přijaté řádky:\n";
                    for (const std::string& line : c.lastLines)
                        detail += line + "\n";
                }
                // The type attribute is the failed step's first word, such as "expect", and the
                // element text repeats the location, reason and last received lines.
                suites += "      <failure message=\"" + xml(failureLine(c)) + "\" type=\"" +
                          xml(c.failedStep.substr(0, c.failedStep.find_first_of(" \t"))) + "\">" + xml(detail) +
                          "</failure>\n";
            }
            suites += "    </testcase>\n";
        }
        suites += "  </testsuite>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"lumo-tester\" tests=\"" +
           std::to_string(tests) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"0\" skipped=\"" +
           std::to_string(skipped) + "\" time=\"" + seconds(totalMs) + "\">\n" + suites + "</testsuites>\n";
}

} // namespace lumo::sequence
