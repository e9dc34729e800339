/*
 * Runs a parsed three-case sequence end to end through LinkSequenceBus and the link stack, over a
 * simulated installation with standard devices and a virtual clock. The stack's log seam is a
 * SequenceLog that feeds ReceivedLines, so the lines the monitor prints become what expect steps
 * match. The runner's advance is polled before each pass. Each pass then moves the clock by one
 * receive tick and fires the loop's timer, which performs a receive pass. Receiving is switched on
 * before the run and is still on after it.
 */
#include "sequence/LinkSequenceBus.h"
#include "sequence/SequenceRunner.h"

#include "base/Clock.h"
#include "base/NameTables.h"
#include "link/LinkStack.h"
#include "sim/SimulatedDriver.h"
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace lumo::sequence {
namespace {

// A sequence through the one link stack over the simulated installation, on a virtual
// clock: what the runner sends reaches the bus, and it sees the answers as the monitor
// prints them, Accept messages included.
TEST(SequenceOverSim, TheRelaySwitchesOnAndSaysSoAndAWrongExpectationFailsAtItsLine)
{
    base::VirtualClock clock;
    auto driver = std::make_unique<sim::SimulatedDriver>(clock);
    driver->addDevice().addStandardDevices();
    test::ScriptedPrompter prompter;
    link::FlagTimer timer;
    const base::NameTables tables;
    ReceivedLines lines(clock);
    SequenceLog log(clock, tables, lines);
    link::LinkStack stack(std::move(driver), link::LinkSeams{prompter, clock, nullptr, &timer, &log});
    stack.loop().PrijimatButtonClick();
    ASSERT_TRUE(stack.loop().receiving());

    const ParseOutcome parsed = parseSequence("name Relé 30 zapnout\n"
                                              "send 03 30 FE 08 00 01 01 3B\n"
                                              "expect 2s ^Accept Komu=FE Odkud=30 .*Value=01\n"
                                              "expect 2s ^Byte Komu=.. Odkud=30 .*Value=01\n"
                                              "name Stav relé 30\n"
                                              "send 05 30 FE 07 01 01 3C\n"
                                              "expect 2s ^Answer Komu=FE Odkud=30 .*Value=01\n"
                                              "name Špatně\n"
                                              "send 05 30 FE 07 01 01 3C\n"
                                              "expect 1s ^Answer Komu=FE Odkud=30 .*Value=00\n",
                                              "rele.lumotest");
    ASSERT_TRUE(parsed.file) << parsed.error;
    LinkSequenceBus bus(prompter, {&stack.link(), &stack.discovery(), &timer});
    // Sends with no repeat line above them use a repeat count of 1.
    SequenceRunner runner(*parsed.file, bus, lines, clock, 1);
    for (int tick = 0; !runner.advance(); ++tick) {
        // The cap of 1000 ticks keeps the test from hanging if the run never ends.
        ASSERT_LT(tick, 1000);
        clock.sleepMs(link::kReceiveTickMs);
        stack.loop().Timer1Timer();
    }
    const FileResult& r = runner.result();
    ASSERT_EQ(r.cases.size(), 3u);
    EXPECT_EQ(r.cases[0].outcome, CaseOutcome::Passed) << r.cases[0].failure;
    EXPECT_EQ(r.cases[1].outcome, CaseOutcome::Passed) << r.cases[1].failure;
    EXPECT_EQ(r.cases[2].outcome, CaseOutcome::Failed);
    EXPECT_EQ(r.cases[2].failedLine, 10);
    EXPECT_TRUE(stack.loop().receiving());
    stack.loop().ZastavitButtonClick();
}

} // namespace
} // namespace lumo::sequence
