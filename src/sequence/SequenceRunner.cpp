/*
 * Runs one parsed sequence file against the bus as a polled state machine. The caller calls
 * advance() repeatedly; each call finishes as many steps as it can and returns false while a step
 * still waits for time or lines, and true once the run is finished. Received lines collect in
 * ReceivedLines with their arrival ticks under absolute indexes. Each step begins at the line
 * index and tick where the step before it ended, so lines a step has consumed are not judged
 * again. endCase records each case, and abandon() ends the run at once as stopped.
 */
#include "sequence/SequenceRunner.h"

#include "base/Clock.h"
#include "log/RunCutter.h"
#include "sequence/RunReport.h"

#include <algorithm>

namespace lumo::sequence {

void ReceivedLines::add(std::string text) { m_lines.push_back({std::move(text), m_clock.tickMs()}); }

void ReceivedLines::writeLine(const log::CutLine& line) { add(line.text); }

// Indexes stay absolute because m_first counts the lines dropped. With m_first at 10 and five
// lines held, dropBefore(12) removes two lines and the rest keep indexes 12 to 14.
void ReceivedLines::dropBefore(std::size_t index)
{
    while (m_first < index && !m_lines.empty()) {
        m_lines.pop_front();
        ++m_first;
    }
}

int FileResult::passed() const
{
    return static_cast<int>(
        std::count_if(cases.begin(), cases.end(), [](const CaseResult& c) { return c.outcome == CaseOutcome::Passed; }));
}

int FileResult::failed() const
{
    return static_cast<int>(
        std::count_if(cases.begin(), cases.end(), [](const CaseResult& c) { return c.outcome == CaseOutcome::Failed; }));
}

namespace {

bool matches(const std::regex& regex, const std::string& text)
{
    try {
        // std::regex signals running out of complexity or stack on an input by throwing
        // regex_error.
        return std::regex_search(text, regex);
    } catch (const std::regex_error&) {
        // Too complex for this line: it does not count as a match.
        return false;
    }
}

} // namespace

SequenceRunner::SequenceRunner(const SequenceFile& file, SequenceBus& bus, ReceivedLines& lines, base::Clock& clock,
                               int repeatCount)
    : m_file(file), m_bus(bus), m_lines(lines), m_clock(clock), m_repeatCount(repeatCount)
{
    m_result.fileName = file.name;
    m_runStartMs = m_clock.tickMs();
    // Nothing received before the run began answers its first step.
    m_stepEndMs = m_runStartMs;
    // Starting at end() means lines already held when the run begins are never scanned.
    m_stepEndLine = m_lines.end();
}

std::size_t SequenceRunner::firstAfter(std::size_t from, std::int64_t tick) const
{
    // Dropped lines cannot be read, so the search starts no earlier than first(). It returns the
    // first line received strictly after tick, or end().
    std::size_t i = std::max(from, m_lines.first());
    while (i < m_lines.end() && m_lines.tickMs(i) <= tick)
        ++i;
    return i;
}

bool SequenceRunner::advance()
{
    while (!m_finished) {
        if (!m_inCase) {
            // This branch is reached when every case is done or a stop was asked between cases.
            // The run counts as stopped only when cases remain.
            if (m_caseIndex >= m_file.cases.size() || m_stopAsked) {
                m_result.stopped = m_caseIndex < m_file.cases.size();
                m_result.durationMs = m_clock.tickMs() - m_runStartMs;
                m_finished = true;
                break;
            }
            m_inCase = true;
            m_stepIndex = 0;
            m_stepStarted = false;
            // Its first step begins where the step before it, in the case before, ended.
            m_caseStartMs = m_clock.tickMs();
            if (m_onCaseStart)
                m_onCaseStart(m_file.cases[m_caseIndex]);
        }
        const TestCase& testCase = m_file.cases[m_caseIndex];
        if (m_stepIndex >= testCase.steps.size()) {
            endCase(CaseOutcome::Passed, nullptr);
            continue;
        }
        if (!m_stepStarted) {
            m_stepStarted = true;
            // A new step starts in tick and line where the previous one ended, and its scan starts
            // there too.
            m_stepStartMs = m_stepEndMs;
            m_stepFirstLine = m_stepEndLine;
            m_scanned = m_stepFirstLine;
        }
        StepReport report;
        report.step = &testCase.steps[m_stepIndex];
        // False means the step still waits. The step index and its start are kept, so the next
        // advance() resumes the same step.
        if (!stepEnded(report))
            return false;
        report.durationMs = std::max<std::int64_t>(0, m_stepEndMs - m_stepStartMs);
        m_stepStarted = false;
        if (m_onStep)
            m_onStep(report);
        if (!report.passed) {
            endCase(CaseOutcome::Failed, &report);
            continue;
        }
        // After a passed step the lines it consumed are dropped. A stop asked during a case lets
        // the current step finish, then ends the case as stopped when steps remain.
        m_lines.dropBefore(m_stepEndLine);
        ++m_stepIndex;
        if (m_stopAsked && m_stepIndex < testCase.steps.size())
            endCase(CaseOutcome::Stopped, nullptr);
    }
    return true;
}

void SequenceRunner::abandon()
{
    if (m_finished)
        return;
    if (m_inCase) {
        // An unfinished case ends now, at the newest line, as stopped.
        m_stepEndMs = m_clock.tickMs();
        m_stepEndLine = m_lines.end();
        endCase(CaseOutcome::Stopped, nullptr);
    }
    m_result.stopped = true;
    m_result.durationMs = m_clock.tickMs() - m_runStartMs;
    m_finished = true;
}

bool SequenceRunner::stepEnded(StepReport& report)
{
    const Step& step = *report.step;
    if (step.kind == StepKind::Send) {
        // A step's own repeat count wins; 0 falls back to the count the runner was built with.
        const std::string error = m_bus.send(step.text, step.repeatCount > 0 ? step.repeatCount : m_repeatCount);
        m_stepEndMs = m_clock.tickMs();
        // Whatever came in before the message went out does not answer it.
        m_stepEndLine = m_lines.end();
        report.passed = error.empty();
        if (!report.passed)
            report.failure = "zprávu nelze vyslat: " + error;
        return true;
    }

    const std::int64_t now = m_clock.tickMs();
    // The deadline counts from the step's start, which is the previous step's end, not from this
    // poll. A 2s expect starting at tick 1000 gives up at 3000.
    const std::int64_t deadline = m_stepStartMs + step.timeMs;
    auto endAt = [&](std::size_t line, std::int64_t tick, bool passed) {
        m_stepEndLine = line;
        m_stepEndMs = tick;
        report.passed = passed;
        return true;
    };

    if (step.kind == StepKind::Wait) {
        if (now < deadline) {
            // Nothing received during a pause is looked at.
            m_lines.dropBefore(m_lines.end());
            return false;
        }
        // At the deadline, the next step starts at the first line received after it. With deadline
        // 5000 and lines at ticks 4990 and 5010, it starts at the 5010 line.
        return endAt(firstAfter(m_stepFirstLine, deadline), deadline, true);
    }

    const bool expect = step.kind == StepKind::Expect;
    for (std::size_t i = std::max(m_scanned, m_lines.first()); i < m_lines.end(); ++i) {
        // A line after the deadline settles the step at the deadline without consuming that line,
        // which stays for the next step. Expect fails here and none passes.
        if (m_lines.tickMs(i) > deadline)
            return expect ? (report.failure = timedOutText(step), endAt(i, deadline, false)) : endAt(i, deadline, true);
        if (matches(*step.regex, m_lines.text(i))) {
            if (!expect)
                report.failure = "přišel řádek, který přijít neměl: " + m_lines.text(i);
            // A match ends the step at that line's tick, and the next step starts just after it.
            // For none, the match is the failure.
            return endAt(i + 1, m_lines.tickMs(i), expect);
        }
    }
    // m_scanned records how far the scan got, so the next poll looks only at new lines. Scanned
    // lines older than the last kShownLastLines are dropped so a long step does not hold every
    // line.
    m_scanned = m_lines.end();
    if (now >= deadline)
        return expect ? (report.failure = timedOutText(step), endAt(m_scanned, deadline, false))
                      : endAt(m_scanned, deadline, true);
    // Only the last few lines are shown when it fails.
    if (m_scanned > m_stepFirstLine + kShownLastLines)
        m_lines.dropBefore(m_scanned - kShownLastLines);
    return false;
}

void SequenceRunner::endCase(CaseOutcome outcome, const StepReport* failed)
{
    const TestCase& testCase = m_file.cases[m_caseIndex];
    CaseResult result;
    result.name = testCase.name;
    result.line = testCase.line;
    result.outcome = outcome;
    // A case's duration runs from its start to the end tick of its last step. That tick can be a
    // deadline or a line's arrival, not the time of the poll.
    result.durationMs = std::max<std::int64_t>(0, m_stepEndMs - m_caseStartMs);
    if (failed) {
        result.failedLine = failed->step->line;
        result.failedStep = failed->step->source;
        result.failure = failed->failure;
        // The failure shows at most the last kShownLastLines lines before the step's end line,
        // never lines from before the step began or lines already dropped.
        const std::size_t from = std::max({m_stepFirstLine, m_lines.first(),
                                           m_stepEndLine > kShownLastLines ? m_stepEndLine - kShownLastLines : 0});
        for (std::size_t i = from; i < m_stepEndLine && i < m_lines.end(); ++i)
            result.lastLines.push_back(m_lines.text(i));
    }
    // Lines up to the case's end are dropped before the next case. m_onCase sees the result only
    // after it is stored.
    m_lines.dropBefore(m_stepEndLine);
    m_result.cases.push_back(result);
    m_inCase = false;
    ++m_caseIndex;
    if (m_onCase)
        m_onCase(m_result.cases.back());
}

} // namespace lumo::sequence
