/*
 * Adds the "run" subcommand, which loads every .lumotest file, opens a receive session that prints
 * no log, and drives one SequenceRunner per file from the session's receive loop. Traffic reaches
 * the SequenceLog through LateTap, because that log needs the session's clock and name tables,
 * which exist only once the session is made. The allDone callback is called between receive
 * passes. It creates runners in file order, advances the current one and gathers each file's
 * result, while Printer writes every step and case as it ends. Afterwards come the summary, an
 * optional JUnit report and the exit status.
 */
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"

#include "base/Utf8Path.h"
#include "compose/MessageSender.h"
#include "sequence/JUnitReport.h"
#include "sequence/LinkSequenceBus.h"
#include "sequence/RunReport.h"
#include "sequence/SequenceRunner.h"

#include <fstream>
#include <iostream>
#include <memory>

namespace lumo::cli {

namespace {

struct RunOptions {
    std::vector<std::string> files;
    std::string junitPath;
    std::string capturePath;
    std::string tablesDir;
    bool noColor = false;
};

// Exit statuses of run.
constexpr int kAllPassed = 0;
constexpr int kSomeFailed = 1;
// Takes precedence over failed cases: it is returned even when some results exist.
constexpr int kCannotRun = 2; // a file is malformed or the configurator cannot be used

// The receive loop's traffic handed on to the sequence log, which can only be made once
// the session has read its name tables.
class LateTap final : public link::ReceiveLog {
public:
    // Null until the sequence log is made; anything logged before then is dropped.
    link::ReceiveLog* target = nullptr;
    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override
    {
        if (target)
            target->LogBusMessage(bytes, count, hwDelta);
    }
    void AppendLogLine(std::string_view text) override
    {
        if (target)
            target->AppendLogLine(text);
    }
    // There is no view to scroll.
    void ScrollToEnd() override {}
};

// Each step and case as it ends, with its verdict coloured on a terminal.
class Printer {
public:
    explicit Printer(bool colours) : m_colours(colours) {}

    void file(const std::string& name) { std::cout << name << '\n'; }
    void caseStarts(const sequence::TestCase& c) { std::cout << "  " << c.name << '\n'; }
    void step(const sequence::StepReport& r)
    {
        const sequence::Step& s = *r.step;
        std::string number = std::to_string(s.line);
        number.insert(0, number.size() < 4 ? 4 - number.size() : 0, ' ');
        std::cout << "    " << verdict(r.passed ? "ok   " : "CHYBA", r.passed ? kGreen : kRed) << number << "  "
                  << s.source;
        // Send steps have no duration shown; every other kind gets one in parentheses.
        if (s.kind != sequence::StepKind::Send)
            std::cout << " (" << sequence::durationText(r.durationMs) << ")";
        std::cout << '\n';
        if (!r.passed)
            std::cout << "               " << r.failure << '\n';
        std::cout.flush();
    }
    void caseEnds(const sequence::CaseResult& c)
    {
        switch (c.outcome) {
        case sequence::CaseOutcome::Passed: std::cout << "  " << verdict("PROŠEL", kGreen); break;
        case sequence::CaseOutcome::Failed: std::cout << "  " << verdict("SELHAL", kRed); break;
        case sequence::CaseOutcome::Stopped: std::cout << "  " << verdict("ZASTAVEN", kYellow); break;
        }
        std::cout << ' ' << c.name << " (" << sequence::durationText(c.durationMs) << ")\n";
        std::cout.flush();
    }

private:
    static constexpr const char* kGreen = "\x1b[32m";
    static constexpr const char* kRed = "\x1b[1;31m";
    static constexpr const char* kYellow = "\x1b[33m";
    std::string verdict(const std::string& text, const char* colour) const
    {
        // On a terminal the text is wrapped in its colour and a reset: "\x1b[32mok   \x1b[0m".
        return m_colours ? colour + text + "\x1b[0m" : text;
    }
    bool m_colours;
};

int runRun(const CliContext& ctx, const RunOptions& o)
{
    const std::string who = "lumo-cli run: ";
    // Every file is read before anything is sent.
    std::vector<sequence::SequenceFile> files;
    // Reading every file first means a malformed last file ends the run with 2 before anything is
    // sent.
    for (const std::string& path : o.files) {
        sequence::ParseOutcome parsed = sequence::loadSequence(base::pathFromUtf8(path));
        if (!parsed.file) {
            std::cerr << who << parsed.error << '\n';
            return kCannotRun;
        }
        files.push_back(std::move(*parsed.file));
    }

    LateTap tap;
    ReceiveSession::Options logOptions;
    // Accept messages are kept because the sequence log the steps check sees them.
    logOptions.accept = true;
    logOptions.noColor = true;
    // The log is not printed, since Printer owns stdout.
    logOptions.printLog = false;
    logOptions.tap = &tap;
    logOptions.capturePath = o.capturePath;
    logOptions.tablesDir = o.tablesDir;
    ReceiveSession session(ctx, logOptions, who);
    // A table failure ends the run only when a tables folder was named; without one the run goes
    // on.
    if (!session.tablesOk() && !o.tablesDir.empty())
        return kCannotRun;
    sequence::ReceivedLines lines(session.clock());
    sequence::SequenceLog sequenceLog(session.clock(), session.tables(), lines);
    // Set before start, so the sequence log is in place before the receive loop begins.
    tap.target = &sequenceLog;
    if (!session.start())
        return kCannotRun;

    sequence::LinkSequenceBus bus(session.prompter(), {&session.link(), &session.discovery(), &session.timer()});
    Printer printer(!o.noColor && stdoutIsColourTerminal());
    std::vector<sequence::FileResult> results;
    std::size_t next = 0;
    // Null between files; a new one is made on the next allDone call.
    std::unique_ptr<sequence::SequenceRunner> runner;
    // Between receive passes: the current file's steps, and the next file when it is done.
    auto allDone = [&] {
        for (;;) {
            if (!runner) {
                // Running out of files with no runner left is the only case that answers true.
                if (next == files.size())
                    return true;
                runner = std::make_unique<sequence::SequenceRunner>(files[next++], bus, lines, session.clock(),
                                                                    compose::kDefaultRepeatCount);
                runner->setCaseStartListener([&](const sequence::TestCase& c) { printer.caseStarts(c); });
                runner->setStepListener([&](const sequence::StepReport& r) { printer.step(r); });
                runner->setCaseListener([&](const sequence::CaseResult& c) { printer.caseEnds(c); });
                printer.file(runner->file().name);
            }
            // False means the current file is still waiting for traffic, so control goes back to
            // receiving.
            if (!runner->advance())
                return false;
            results.push_back(runner->result());
            // A finished file is recorded and dropped, and the loop starts the next file in the
            // same call, with no receive pass in between.
            runner.reset();
        }
    };
    // The zero is passed where monitor passes --seconds, whose 0 means no limit; a nonzero result
    // means the configurator could not be used.
    const int received = session.receiveFor(0, allDone);
    bool cannotRun = received != 0;
    // A runner still present means its file did not finish; abandon it so its partial result still
    // appears in the summary and the report.
    if (runner) {
        // Ctrl+C, or the configurator failed (said on stderr).
        runner->abandon();
        results.push_back(runner->result());
        std::cerr << who << (cannotRun ? "the configurator failed; the run ends here" : "interrupted") << '\n';
    }
    // A capture that cannot be finished also makes the status 2.
    if (!session.finishCapture())
        cannotRun = true;

    std::cout << '\n' << sequence::summaryText(results);
    std::cout.flush();
    if (!o.junitPath.empty()) {
        // Truncated, so an old report is replaced.
        std::ofstream out(base::pathFromUtf8(o.junitPath), std::ios::binary | std::ios::trunc);
        out << sequence::junitXml(results);
        out.close();
        // Checked after close so that a failure at close is also caught.
        if (!out) {
            std::cerr << who << "Soubor " << o.junitPath << " nelze zapsat\n";
            cannotRun = true;
        }
    }
    if (cannotRun)
        return kCannotRun;
    for (const auto& r : results)
        if (r.stopped || r.failed() > 0)
            return kSomeFailed;
    return kAllPassed;
}

} // namespace

void registerRunCommand(CLI::App& app, CliContext& ctx)
{
    auto options = std::make_shared<RunOptions>();
    CLI::App* run = app.add_subcommand(
        "run", "run test sequences (.lumotest): send, expect and check the replies; exit 0 when every case "
               "passed, 1 when one failed, 2 when a file is malformed or the configurator cannot be used");
    // CLI11's ExistingFile refuses a missing path while parsing, before runRun is called.
    run->add_option("file", options->files, "a test sequence file; all are read before anything is sent")
        ->required()
        ->check(CLI::ExistingFile);
    run->add_option("--junit", options->junitPath, "write a JUnit XML report (one testsuite per file)");
    run->add_option("--capture", options->capturePath,
                    "record everything received into a capture file (.lumocap), replaced if it exists");
    run->add_flag("--no-color", options->noColor, "plain text even on a terminal");
    addTablesOption(*run, options->tablesDir);
    run->callback([&ctx, options] { ctx.exitCode = runRun(ctx, *options); });
}

} // namespace lumo::cli
