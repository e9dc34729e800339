/*
 * Drives SequenceRunner against a scripted bus on a virtual clock to pin down its rules. It covers
 * which received lines an expect or none step may match, how a case ends at its first failure, and
 * how a stop or abandon ends the run. It also covers how summaryText, timeText and durationText
 * render results. Rig runs a parsed text in 10 ms passes: each pass calls advance, then moves the
 * clock and delivers the bus lines that have come due, so answers land on 10 ms boundaries. The
 * step listener records each step's line and verdict and can ask for a stop.
 */
#include "sequence/RunReport.h"
#include "sequence/SequenceRunner.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

#include <map>

namespace lumo::sequence {
namespace {

// A bus that answers sent texts with scripted log lines after given delays, and says
// other lines at fixed times of its own.
class ScriptedBus final : public SequenceBus {
public:
    struct Said {
        std::int64_t delayMs;
        std::string line;
    };
    // Answers are keyed by the exact sent text, and each is scheduled relative to the moment of
    // sending.
    std::map<std::string, std::vector<Said>> answers;
    std::vector<std::string> refused; // texts whose send fails
    std::vector<std::pair<std::string, int>> sent;

    explicit ScriptedBus(base::VirtualClock& clock) : m_clock(clock) {}

    std::string send(const std::string& text, int repeatCount) override
    {
        // A refused text returns an error string without being recorded in sent and without
        // scheduling answers.
        for (const auto& r : refused)
            if (r == text)
                return "zápis selhal";
        sent.emplace_back(text, repeatCount);
        for (const Said& s : answers[text])
            sayAt(m_clock.tickMs() + s.delayMs, s.line);
        return {};
    }
    // Equal ticks keep their insertion order in the multimap, so lines said for the same moment
    // arrive in the order they were scheduled.
    void sayAt(std::int64_t tickMs, std::string line) { m_pending.emplace(tickMs, std::move(line)); }
    // Hands over what is due by now, as a receive pass would.
    void deliver(ReceivedLines& lines)
    {
        // Only entries at or before the current tick are handed over, lowest tick first.
        while (!m_pending.empty() && m_pending.begin()->first <= m_clock.tickMs()) {
            lines.add(m_pending.begin()->second);
            m_pending.erase(m_pending.begin());
        }
    }

private:
    base::VirtualClock& m_clock;
    std::multimap<std::int64_t, std::string> m_pending;
};

struct Rig {
    // The clock starts at 0, so the ticks the tests schedule are also times since the run began.
    base::VirtualClock clock{0};
    ScriptedBus bus{clock};
    ReceivedLines lines{clock};
    std::vector<std::string> steps; // "line: ok" / "line: fail"

    // Runs the text to its end in 10 ms receive passes; stopAtLine asks to stop when
    // the step of that line has ended.
    FileResult run(const std::string& text, int stopAtLine = 0)
    {
        const ParseOutcome parsed = parseSequence(text, "t.lumotest");
        EXPECT_TRUE(parsed.file) << parsed.error;
        if (!parsed.file)
            return {};
        // 5 is the repeat count the runner gives to sends that follow no repeat line.
        SequenceRunner runner(*parsed.file, bus, lines, clock, 5);
        runner.setStepListener([&](const StepReport& r) {
            steps.push_back(std::to_string(r.step->line) + (r.passed ? ": ok" : ": fail"));
            // A stop asked for inside the listener takes effect after the step just reported.
            if (r.step->line == stopAtLine)
                runner.stopAfterStep();
        });
        // Advance comes before the clock moves, so the first step starts at 0 ms. A line said at
        // 40 ms is delivered and then seen by the advance at 40 ms.
        for (int pass = 0; !runner.advance(); ++pass) {
            EXPECT_LT(pass, 100'000) << "the run does not end";
            if (pass >= 100'000)
                break;
            clock.sleepMs(10);
            bus.deliver(lines);
        }
        return runner.result();
    }
};

constexpr const char* kRelayOn = "03 30 FE 08 00 01 01 3B";

TEST(SequenceRunner, ExpectMatchesLinesOfOnePassInOrderAndTimesOutWithTheLastLines)
{
    Rig rig;
    // Both answers come 40 ms after the send and are delivered in the same pass. The two expects
    // take them in order, so the first case lasts 40 ms.
    rig.bus.answers[kRelayOn] = {{40, "Accept Komu=FE Odkud=30"}, {40, "Byte Komu=FE Odkud=30 Value=01"}};
    const FileResult r = rig.run(std::string("name on\n"
                                             "send ") + kRelayOn + "\n"
                                 "expect 200ms ^Accept Komu=FE Odkud=30\n"
                                 "expect 200ms ^Byte .*Value=01\n"
                                 "name late\n"
                                 "send " + kRelayOn + "\n"
                                 "expect 30ms ^Accept\n");
    ASSERT_EQ(r.cases.size(), 2u);
    EXPECT_EQ(r.cases[0].outcome, CaseOutcome::Passed);
    EXPECT_EQ(r.cases[0].durationMs, 40);
    const CaseResult& late = r.cases[1];
    // The second send goes out at 40 ms and its answers come at 80 ms, past the 30 ms window
    // ending at 70 ms. So the expect fails after exactly 30 ms, with no lines received during it.
    EXPECT_EQ(late.outcome, CaseOutcome::Failed);
    EXPECT_EQ(late.failedLine, 7);
    EXPECT_EQ(late.failedStep, "expect 30ms ^Accept");
    EXPECT_EQ(late.failure, "do 30 ms nepřišel řádek, který by odpovídal výrazu ^Accept");
    EXPECT_EQ(late.durationMs, 30);
    EXPECT_TRUE(late.lastLines.empty()); // both answers came after the 30 ms
    EXPECT_EQ(rig.bus.sent.size(), 2u);
    EXPECT_EQ(rig.bus.sent[0].second, 5); // no repeat line: the runner's count
}

TEST(SequenceRunner, LinesReceivedBeforeAStepBeganNeverMatchIt)
{
    Rig rig;
    // This line is delivered at 10 ms, inside the 100 ms wait, so the expect that starts at 100 ms
    // must ignore it.
    rig.bus.sayAt(5, "Byte Komu=FE Odkud=30 Value=01");     // during the pause
    rig.bus.sayAt(150, "Double Komu=FE Odkud=21 Value=21,5"); // after it, not matching
    rig.bus.answers["01 02"] = {{0, "Accept Komu=FE Odkud=30"}};
    const FileResult r = rig.run("name pause\n"
                                 "wait 100ms\n"
                                 "expect 200ms ^Byte\n"
                                 "name matched once\n"
                                 "send 01 02\n"
                                 "expect 100ms ^Accept\n"
                                 "expect 100ms ^Accept\n");
    ASSERT_EQ(r.cases.size(), 2u);
    EXPECT_EQ(r.cases[0].outcome, CaseOutcome::Failed);
    EXPECT_EQ(r.cases[0].failedLine, 3);
    // Only lines received during the failed step are listed: the Double line, not the earlier
    // Byte.
    EXPECT_EQ(r.cases[0].lastLines, std::vector<std::string>{"Double Komu=FE Odkud=21 Value=21,5"});
    // The line the first expect took is before the second one began.
    EXPECT_EQ(r.cases[1].outcome, CaseOutcome::Failed);
    EXPECT_EQ(r.cases[1].failedLine, 7);
}

TEST(SequenceRunner, NonePassesWhenNothingMatchesInTimeAndFailsAtTheFirstLineThatDoes)
{
    struct Case {
        std::int64_t errorAtMs; // -1: none comes
        bool passes;
    };
    // An Error at 250 ms falls after the 200 ms window and is allowed, while one at 150 ms fails
    // the step at that moment.
    for (const Case c : {Case{-1, true}, Case{250, true}, Case{150, false}}) {
        SCOPED_TRACE(c.errorAtMs);
        Rig rig;
        rig.bus.sayAt(50, "Byte Komu=FE Odkud=30 Value=01");
        if (c.errorAtMs >= 0)
            rig.bus.sayAt(c.errorAtMs, "Error Komu=FE Odkud=30 Code=02");
        const FileResult r = rig.run("none 200ms ^Error .*Odkud=30\nwait 100ms\n");
        ASSERT_EQ(r.cases.size(), 1u);
        EXPECT_EQ(r.cases[0].outcome == CaseOutcome::Passed, c.passes);
        if (!c.passes) {
            EXPECT_EQ(r.cases[0].failure, "přišel řádek, který přijít neměl: Error Komu=FE Odkud=30 Code=02");
            EXPECT_EQ(r.cases[0].durationMs, c.errorAtMs);
            // The listed lines cover what arrived during the none step up to the failure: the Byte
            // at 50 ms and the Error.
            EXPECT_EQ(r.cases[0].lastLines,
                      (std::vector<std::string>{"Byte Komu=FE Odkud=30 Value=01", "Error Komu=FE Odkud=30 Code=02"}));
            EXPECT_EQ(rig.steps, std::vector<std::string>{"1: fail"}); // the wait never ran
        } else {
            // A passing case lasts the 200 ms window plus the 100 ms wait.
            EXPECT_EQ(r.cases[0].durationMs, 300);
        }
    }
}

TEST(SequenceRunner, ACaseStopsAtItsFirstFailureAndTheRunGoesOnWithTheNext)
{
    Rig rig;
    rig.bus.refused = {"01 01"};
    const FileResult r = rig.run("repeat 2\n"
                                 "name first\n"
                                 "expect 50ms never\n"
                                 "send 01 00\n"
                                 "name second\n"
                                 "send 01 01\n"
                                 "send 01 00\n"
                                 "name third\n"
                                 "repeat 7\n"
                                 "send 01 02\n");
    EXPECT_EQ(rig.steps, (std::vector<std::string>{"3: fail", "6: fail", "10: ok"}));
    ASSERT_EQ(r.cases.size(), 3u);
    EXPECT_EQ(r.passed(), 1);
    EXPECT_EQ(r.failed(), 2);
    EXPECT_EQ(r.cases[1].failure, "zprávu nelze vyslat: zápis selhal");
    EXPECT_EQ(rig.bus.sent, (std::vector<std::pair<std::string, int>>{{"01 02", 7}}));
    // Failures end cases, not the run, so the run is not marked stopped.
    EXPECT_FALSE(r.stopped);
}

TEST(SequenceRunner, StopEndsTheRunAfterTheStepInProgress)
{
    Rig rig;
    const FileResult r = rig.run("name a\nwait 20ms\nwait 20ms\nname b\nwait 20ms\n", 2);
    EXPECT_EQ(rig.steps, std::vector<std::string>{"2: ok"});
    ASSERT_EQ(r.cases.size(), 1u);
    EXPECT_EQ(r.cases[0].outcome, CaseOutcome::Stopped);
    EXPECT_TRUE(r.stopped);

    // A stop at a case's last step lets that case pass; the next does not begin.
    Rig last;
    const FileResult r2 = last.run("name a\nwait 20ms\nname b\nwait 20ms\n", 2);
    ASSERT_EQ(r2.cases.size(), 1u);
    EXPECT_EQ(r2.cases[0].outcome, CaseOutcome::Passed);
    EXPECT_TRUE(r2.stopped);

    // Abandoned (the link is gone, Ctrl+C) in the middle of a step: that case is stopped.
    Rig gone;
    const ParseOutcome parsed = parseSequence("name a\nwait 5ms\nname b\nexpect 1s x\nname c\nwait 5ms\n", "t");
    ASSERT_TRUE(parsed.file);
    SequenceRunner runner(*parsed.file, gone.bus, gone.lines, gone.clock, 5);
    // Passes at 0, 10 and 20 ms finish case a's 5 ms wait and leave case b inside its 1 s expect.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(runner.advance());
        gone.clock.sleepMs(10);
    }
    // Abandoning marks the case in progress as Stopped and ends the run without another advance;
    // case c is never listed.
    runner.abandon();
    EXPECT_TRUE(runner.finished());
    ASSERT_EQ(runner.result().cases.size(), 2u);
    EXPECT_EQ(runner.result().cases[0].outcome, CaseOutcome::Passed);
    EXPECT_EQ(runner.result().cases[1].outcome, CaseOutcome::Stopped);
    EXPECT_TRUE(runner.result().stopped);
}

TEST(SequenceRunner, TheSummaryCountsCasesAndShowsEachFailureWithItsLineAndLastLines)
{
    Rig rig;
    rig.bus.sayAt(10, "Accept Komu=FE Odkud=30");
    const FileResult r = rig.run("name ok\nwait 5ms\nname bad\nexpect 1s ^Byte\nname quiet\nexpect 50ms ^Byte\n");
    // Each failure names the file, the step's line, the case and the step's source, then gives the
    // reason. It ends with either the lines received during the step or a note that none came. An
    // expect of 1000 ms shows as '1 s' and one of 50 ms as '50 ms'.
    EXPECT_EQ(summaryText({r}),
              "Případů prošlo: 1, selhalo: 2\n"
              "Selhání:\n"
              "  t.lumotest, řádek 4, případ „bad“: expect 1s ^Byte\n"
              "    do 1 s nepřišel řádek, který by odpovídal výrazu ^Byte\n"
              "    poslední přijaté řádky:\n"
              "      Accept Komu=FE Odkud=30\n"
              "  t.lumotest, řádek 6, případ „quiet“: expect 50ms ^Byte\n"
              "    do 50 ms nepřišel řádek, který by odpovídal výrazu ^Byte\n"
              "    během kroku nepřišel žádný řádek\n");
    // Times use a decimal comma: timeText gives 1500 ms as '1,5 s', while durationText keeps
    // milliseconds, giving 1050 as '1,050 s'.
    EXPECT_EQ(timeText(1500), "1,5 s");
    EXPECT_EQ(durationText(1050), "1,050 s");
}

} // namespace
} // namespace lumo::sequence
