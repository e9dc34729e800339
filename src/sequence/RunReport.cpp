/*
 * Formats a run's results as Czech texts: step times, durations, a failure in one line, and the
 * closing summary. The time texts share one seconds() helper that writes a decimal comma.
 */
#include "sequence/RunReport.h"

namespace lumo::sequence {

namespace {

// ms as seconds with a decimal comma and at most three decimals, trailing zeros kept
// to keepDecimals.
std::string seconds(std::int64_t ms, int keepDecimals)
{
    std::string text = std::to_string(ms / 1000);
    // Adding 1000 and dropping the leading digit pads the fraction to three digits; trailing zeros
    // then go down to keepDecimals. With 0, 1500 ms gives "1,5 s" and 2000 ms gives "2 s". With 3,
    // 2000 ms stays "2,000 s".
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (static_cast<int>(fraction.size()) > keepDecimals && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += "," + fraction;
    return text + " s";
}

} // namespace

std::string timeText(std::int64_t ms)
{
    // Below one second the time stays in whole milliseconds, so 500 gives "500 ms".
    if (ms < 1000)
        return std::to_string(ms) + " ms";
    return seconds(ms, 0);
}

// A negative duration is shown as "0,000 s".
std::string durationText(std::int64_t ms) { return seconds(ms < 0 ? 0 : ms, 3); }

std::string timedOutText(const Step& step)
{
    return "do " + timeText(step.timeMs) + " nepřišel řádek, který by odpovídal výrazu " + step.text;
}

std::string failureLine(const CaseResult& result)
{
    return "řádek " + std::to_string(result.failedLine) + ": " + result.failedStep + ": " + result.failure;
}

std::string summaryText(const std::vector<FileResult>& results)
{
    int passed = 0, failed = 0, stopped = 0;
    std::string failures;
    // Passed and stopped cases are only counted. Each failed case adds its file, line, case name,
    // step and reason to the failure list, followed by its last received lines or a note that none
    // came.
    for (const FileResult& file : results) {
        for (const CaseResult& c : file.cases) {
            if (c.outcome == CaseOutcome::Passed) {
                ++passed;
                continue;
            }
            if (c.outcome == CaseOutcome::Stopped) {
                ++stopped;
                continue;
            }
            ++failed;
            failures += "  " + file.fileName + ", řádek " + std::to_string(c.failedLine) + ", případ „" + c.name +
                        "“: " + c.failedStep + "\n    " + c.failure + "\n";
            if (c.lastLines.empty()) {
                failures += "    během kroku nepřišel žádný řádek\n";
            } else {
                failures += "    poslední přijaté řádky:\n";
                for (const std::string& line : c.lastLines)
                    failures += "      " + line + "\n";
            }
        }
    }
    std::string text = "Případů prošlo: " + std::to_string(passed) + ", selhalo: " + std::to_string(failed);
    // The stopped count appears only when some case was stopped.
    if (stopped > 0)
        text += ", zastaveno: " + std::to_string(stopped);
    text += "\n";
    if (!failures.empty())
        text += "Selhání:\n" + failures;
    return text;
}

} // namespace lumo::sequence
