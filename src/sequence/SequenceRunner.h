#pragma once
#include "log/LogSink.h"
#include "sequence/SequenceFile.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::base {
class Clock;
}

namespace lumo::sequence {

// The log lines received while a sequence runs, each with the tick it arrived at. Lines
// are numbered from 0 in arrival order for as long as the object lives; the runner lets
// go of the ones it no longer needs.
class ReceivedLines final : public log::LogSink {
public:
    explicit ReceivedLines(base::Clock& clock) : m_clock(clock) {}

    void add(std::string text);
    void writeLine(const log::CutLine& line) override;
    void clearLog() override {}

    // The number the next line will get.
    std::size_t end() const { return m_first + m_lines.size(); }
    // Lines from index on are kept; index must not lie beyond end().
    std::size_t first() const { return m_first; }
    const std::string& text(std::size_t index) const { return m_lines[index - m_first].text; }
    std::int64_t tickMs(std::size_t index) const { return m_lines[index - m_first].tickMs; }
    void dropBefore(std::size_t index);

private:
    struct Line {
        std::string text;
        std::int64_t tickMs;
    };
    base::Clock& m_clock;
    std::deque<Line> m_lines;
    std::size_t m_first = 0;
};

// Where a runner sends its messages.
class SequenceBus {
public:
    virtual ~SequenceBus() = default;
    // Sends one message text as "Vyšli" does with this repeat count; empty when it went
    // out, else why not.
    virtual std::string send(const std::string& text, int repeatCount) = 0;
};

// How many received lines a failure shows.
inline constexpr std::size_t kShownLastLines = 5;

struct StepReport {
    const Step* step = nullptr;
    bool passed = false;
    std::int64_t durationMs = 0;
    std::string failure; // what went wrong, when it did
};

enum class CaseOutcome { Passed, Failed, Stopped };

struct CaseResult {
    std::string name;
    int line = 0;            // of its "name" line, 0 for a file without names
    CaseOutcome outcome = CaseOutcome::Passed;
    std::int64_t durationMs = 0;
    int failedLine = 0;      // the failing step's line
    std::string failedStep;  // the failing step as written
    std::string failure;     // what was expected and what happened instead
    std::vector<std::string> lastLines; // the last lines received during the failing step
};

struct FileResult {
    std::string fileName;
    std::vector<CaseResult> cases;
    std::int64_t durationMs = 0;
    bool stopped = false; // "Zastavit" ended it before its last case
    int passed() const;
    int failed() const;
};

// Runs the cases of one sequence file, step after step, as time and received lines allow:
// the caller keeps the link's receive loop going (its lines reach lines()) and calls
// advance after each receive pass. Single-threaded; nothing blocks.
//
// A step begins where the one before it ended: an expect ends at the line that matched
// it, the others at their end; lines received before that never match it. expect and
// none count their time from that moment. The first failing step ends its case; the run
// goes on with the next case.
class SequenceRunner {
public:
    // repeatCount: the count of sends that no "repeat" line precedes (1..19).
    SequenceRunner(const SequenceFile& file, SequenceBus& bus, ReceivedLines& lines, base::Clock& clock,
                   int repeatCount);

    // Runs every step that can run or finish now. True when the run has ended.
    bool advance();
    bool finished() const { return m_finished; }
    // "Zastavit": the run ends after the step in progress; its case, if unfinished,
    // counts as stopped and the cases after it do not run.
    void stopAfterStep() { m_stopAsked = true; }
    // Ends the run at once (the link is gone, the program is ending): the case in
    // progress counts as stopped.
    void abandon();

    const FileResult& result() const { return m_result; }
    const SequenceFile& file() const { return m_file; }

    void setStepListener(std::function<void(const StepReport&)> l) { m_onStep = std::move(l); }
    void setCaseStartListener(std::function<void(const TestCase&)> l) { m_onCaseStart = std::move(l); }
    void setCaseListener(std::function<void(const CaseResult&)> l) { m_onCase = std::move(l); }

private:
    // Looks at the current step; true when it has ended (passed or failed).
    bool stepEnded(StepReport& report);
    void endCase(CaseOutcome outcome, const StepReport* failed);
    // The first line at or after from that came later than tick (end() when none).
    std::size_t firstAfter(std::size_t from, std::int64_t tick) const;

    const SequenceFile& m_file;
    SequenceBus& m_bus;
    ReceivedLines& m_lines;
    base::Clock& m_clock;
    int m_repeatCount;

    std::size_t m_caseIndex = 0;
    std::size_t m_stepIndex = 0;
    bool m_inCase = false;
    bool m_stepStarted = false;
    bool m_stopAsked = false;
    bool m_finished = false;
    std::int64_t m_runStartMs = 0;
    std::int64_t m_caseStartMs = 0;
    std::int64_t m_stepStartMs = 0;
    std::size_t m_stepFirstLine = 0; // the first line the step may match
    std::size_t m_scanned = 0;       // lines before this one were looked at
    std::size_t m_stepEndLine = 0;   // where the ended step stopped reading
    std::int64_t m_stepEndMs = 0;
    FileResult m_result;
    std::function<void(const StepReport&)> m_onStep;
    std::function<void(const TestCase&)> m_onCaseStart;
    std::function<void(const CaseResult&)> m_onCase;
};

} // namespace lumo::sequence
