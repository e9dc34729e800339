/*
 * Shared pieces of the CLI's commands: a prompter that turns boxes into stderr lines, loading of
 * name tables, the --tables and --time-column options, backend selection, and ReceiveSession.
 * ReceiveSession wires the link stack, log writer, terminal sink and capture recorders together
 * and drives the receive loop by the clock. Received traffic goes from the stack into the pcapng
 * recorder, on to the capture recorder, then to WriterLog, which feeds the writer (and so the
 * counting terminal sink) and the tap. Ending rests on the process-wide interrupt flag, the sink's
 * count and a deadline, all checked through SessionTimer. start() comes before receiveFor(), and
 * finishCapture() may run more than once.
 */
#include "cli/CliSupport.h"

#include "base/FileError.h"
#include "base/Utf8Path.h"
#include "base/Version.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/OptionChecks.h"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <map>

namespace lumo::cli {

namespace {

// Set only by onInterrupt, which receiveFor installs for SIGINT and SIGTERM; cleared at each
// receiveFor's start and read by SessionTimer::endDue.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int) { g_interrupted = 1; }

} // namespace

base::PromptAnswer StderrPrompter::message(base::PromptKind, const std::string& text, base::PromptButtons buttons)
{
    // Carriage returns are dropped and newlines folded into spaces, so "a\r\nb" becomes "a b" and
    // each box is exactly one stderr line.
    std::string line = m_prefix;
    for (char c : text)
        if (c != '\r')
            line.push_back(c == '\n' ? ' ' : c);
    std::cerr << line << '\n';
    // Answered as if its button were pressed: Abort for an abort box, Ok for every other button
    // set.
    return buttons == base::PromptButtons::Abort ? base::PromptAnswer::Abort : base::PromptAnswer::Ok;
}

base::NameTables loadNameTablesFor(const std::string& tablesDir, bool simulate, const std::string& who, bool& ok)
{
    ok = true;
    std::vector<std::filesystem::path> dirs;
    // A given folder is used alone, and the chooser and its notice are skipped.
    if (!tablesDir.empty()) {
        dirs = {base::pathFromUtf8(tablesDir)};
    } else {
        base::NameTableChoice choice = base::chooseNameTableDirs(simulate);
        if (!choice.notice.empty())
            std::cerr << who << choice.notice << '\n';
        dirs = std::move(choice.dirs);
    }
    // A read failure yields empty tables with ok false; whether that ends the command is the
    // caller's choice.
    try {
        return base::LoadNameTables(dirs);
    } catch (const base::FileError& e) {
        std::cerr << who << e.what() << '\n';
        ok = false;
        return {};
    }
}

CLI::Option* addTablesOption(CLI::App& command, std::string& tablesDir)
{
    // The ExistingFolder check is applied to the value when the command line is parsed.
    return command
        .add_option("--tables", tablesDir,
                    "folder with DevTypes.txt and Extended.txt (default: as the window finds them)")
        ->check(ExistingFolder());
}

backend::DriverBackend selectBackend(const CliContext& ctx, base::Clock& clock)
{
    // Only simulate and ports of the context reach the backend options; every other option keeps
    // its default.
    backend::BackendOptions options;
    options.simulate = ctx.simulate;
    options.ports = ctx.ports;
    return backend::selectDriverBackend(options, clock);
}

backend::DriverBackend openBackend(const CliContext& ctx, base::Clock& clock, const std::string& who)
{
    backend::DriverBackend b = selectBackend(ctx, clock);
    if (!b.notice.empty())
        std::cerr << who << b.notice << '\n';
    return b;
}

// The settings dialog of the window: the CLI changes no settings, it says what the
// dialog would have offered and goes on.
class ReceiveSession::SettingsNotice final : public base::ModalDialog {
public:
    SettingsNotice(const link::HardwareSettings& settings, std::string who) : m_settings(settings), m_who(std::move(who))
    {
    }
    // Named as the window's settings dialog; execModal shows nothing and returns 0, and tell() is
    // what the session's modal handler calls instead.
    std::string dialogName() const override { return "TLumoKonfigurator2SetForm"; }
    int execModal() override { return 0; }
    void tell() const
    {
        const auto& f = m_settings.fields;
        std::cerr << m_who << "the configurator's input settings do not suit the line";
        // A presetIndex below 0 means there is no suggestion; otherwise it indexes kInputPresets.
        if (f.presetIndex >= 0)
            std::cerr << " (suggested: " << link::kInputPresets[f.presetIndex].name << ")";
        std::cerr << "; change them in the tester's \"Nastavní hardwaru\"\n";
    }

private:
    const link::HardwareSettings& m_settings;
    std::string m_who;
};

// The terminal sink, stopping after a number of lines (0: no limit).
class ReceiveSession::CountingSink final : public log::LogSink {
public:
    CountingSink(log::LogSink& inner, long limit) : m_inner(inner), m_limit(limit) {}
    void writeLine(const log::CutLine& line) override
    {
        // Once the limit is reached, every later line is dropped, and full() then makes the
        // session's timer report the end.
        if (full())
            return;
        m_inner.writeLine(line);
        ++m_written;
    }
    // Ignored: lines already printed to the terminal cannot be taken back.
    void clearLog() override {}
    // A limit of 0 or below never fills; with a limit of 3, the third line written makes it full.
    bool full() const { return m_limit > 0 && m_written >= m_limit; }

private:
    log::LogSink& m_inner;
    long m_limit;
    long m_written = 0;
};

// The receive timer of a session: off as soon as the session should end (Ctrl+C,
// SIGTERM, the line count reached, the time up), so that a pass stops after the
// response it is reading even while traffic keeps coming.
class ReceiveSession::SessionTimer final : public link::FlagTimer {
public:
    SessionTimer(base::Clock& clock, const CountingSink& sink) : m_clock(clock), m_sink(sink) {}
    // Reports off as soon as the session is due to end, so the loop's pass stops after the current
    // response, while FlagTimer's own flag stays as it was.
    bool enabled() const override { return FlagTimer::enabled() && !endDue(); }
    // Whether receiving was switched off (by the loop: the configurator failed), as
    // opposed to the session ending.
    bool switchedOn() const { return FlagTimer::enabled(); }
    // Ends the session at this tick of the clock (-1: no limit).
    void setDeadline(std::int64_t tickMs) { m_deadlineMs = tickMs; }
    bool endDue() const
    {
        // The deadline is an absolute clock tick; -1 turns that check off.
        return g_interrupted || m_sink.full() || (m_deadlineMs >= 0 && m_clock.tickMs() >= m_deadlineMs);
    }

private:
    base::Clock& m_clock;
    const CountingSink& m_sink;
    std::int64_t m_deadlineMs = -1;
};

class ReceiveSession::WriterLog final : public link::ReceiveLog {
public:
    WriterLog(log::LogWriter& writer, bool print, link::ReceiveLog* tap, std::string who)
        : m_writer(writer), m_print(print), m_tap(tap), m_who(std::move(who))
    {
    }
    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override
    {
        // The writer gets traffic only when printing; the tap gets it either way, so it sees
        // everything even when nothing is printed.
        if (m_print)
            m_writer.LogBusMessage(bytes, count, hwDelta);
        if (m_tap)
            m_tap->LogBusMessage(bytes, count, hwDelta);
    }
    void AppendLogLine(std::string_view text) override
    {
        if (m_print)
            m_writer.AppendLogLine(text, log::AppendMode::Live);
        if (m_tap)
            m_tap->AppendLogLine(text);
    }
    // Only a flush of stdout, since a terminal has no view to scroll.
    void ScrollToEnd() override { std::cout.flush(); }
    // Not the bus's traffic: said on stderr, after what stdout has so far.
    void connectionLine(std::string_view text) override
    {
        // stdout is flushed first, so the stderr line lands after the traffic already printed.
        std::cout.flush();
        std::cerr << m_who << text << '\n';
    }

private:
    log::LogWriter& m_writer;
    bool m_print;
    link::ReceiveLog* m_tap;
    std::string m_who;
};

void addTimeColumnOption(CLI::App& command, log::TimeColumn& target)
{
    // CheckedTransformer maps each of these words to its TimeColumn and rejects any other word at
    // parse time.
    const std::map<std::string, log::TimeColumn> modes{{"absolute", log::TimeColumn::Absolute},
                                                        {"relative", log::TimeColumn::Relative},
                                                        {"delta", log::TimeColumn::Delta}};
    command
        .add_option("--time-column", target,
                    "the time at the start of each message line (\"Čas na řádku\"): absolute (date and time), "
                    "relative (since the first message) or delta (since the previous one)")
        ->transform(CLI::CheckedTransformer(modes));
}

ReceiveSession::ReceiveSession(const CliContext& ctx, const Options& o, const std::string& who)
    : m_who(who), m_capturePath(o.capturePath), m_pcapngPath(o.pcapngPath), m_tablesAsked(!o.tablesDir.empty()),
      m_prompter(who)
{
    // Built in order, each object over the ones before it: the writer needs the tables and the log
    // clock, the sink the terminal, the timer the sink.
    backend::DriverBackend backend = openBackend(ctx, m_clock, who);
    m_tables = loadNameTablesFor(o.tablesDir, ctx.simulate, who, m_tablesOk);
    m_writer = std::make_unique<log::LogWriter>(m_logClock, m_tables);
    m_writer->renderer().setShowTimes(o.times);
    m_writer->renderer().setShowAccepts(o.accept);
    m_writer->renderer().setTimeColumn(o.timeColumn);
    m_writer->renderer().setMarkDamaged(true);
    // Colours only when not turned off and stdout is a colour terminal, so a redirected log stays
    // plain text.
    const bool colours = !o.noColor && stdoutIsColourTerminal();
    m_terminal = std::make_unique<log::TerminalLogSink>(std::cout, colours);
    // The count wraps the terminal behind the filter, so with a filter only printed lines are
    // counted.
    m_sink = std::make_unique<CountingSink>(*m_terminal, o.count);
    if (o.filter.empty()) {
        m_writer->setLogSink(m_sink.get());
    } else {
        // The window's "Filtr": the filtered view alone, fed by the writer's own rule.
        m_writer->setFilteredSink(m_sink.get());
        m_writer->setFilterText(o.filter);
        m_writer->setFilterEnabled(true);
    }
    // The timer reads the counting sink, so reaching the count ends receiving.
    m_timer = std::make_unique<SessionTimer>(m_clock, *m_sink);
    m_receiveLog = std::make_unique<WriterLog>(*m_writer, o.printLog, o.tap, who);
    // The capture recorder feeds WriterLog and holds the log clock at each recorded event's time;
    // the pcapng recorder in front feeds it and is the log the link stack writes into.
    m_recorder = std::make_unique<capture::CaptureRecorder>(*m_receiveLog, m_clock, &m_logClock);
    m_pcapngRecorder = std::make_unique<capture::CaptureRecorder>(*m_recorder, m_clock);

    m_stack = std::make_unique<link::LinkStack>(
        std::move(backend.driver),
        link::LinkSeams{m_prompter, m_clock, &m_view, m_timer.get(), m_pcapngRecorder.get()});
    m_stack->link().AddSystemReason = true;
    m_notice = std::make_unique<SettingsNotice>(m_stack->settings(), who);
    // The notice is the settings' dialog; the handler below recognises it by address, says it on
    // stderr, and answers 0 for it and for any other dialog.
    m_stack->settings().setDialog(m_notice.get());
    m_prompter.setModalHandler([this](base::ModalDialog& dialog) {
        if (&dialog == m_notice.get())
            m_notice->tell();
        return 0;
    });
    m_stack->loop().setReconnect(o.reconnect);
}

link::ReceiveTimer& ReceiveSession::timer() { return *m_timer; }

ReceiveSession::~ReceiveSession()
{
    // Receiving stops and the stack closes before the recorders are finished; finishCapture does
    // nothing more if it already ran.
    loop().ZastavitButtonClick();
    m_stack->close();
    finishCapture();
    std::cout.flush();
}

bool ReceiveSession::start()
{
    // A folder of tables that cannot be read ends the command, as it ends decode.
    if (m_tablesAsked && !m_tablesOk)
        return false;
    loop().PrijimatButtonClick();
    // Still not receiving after the click: no configurator could be opened.
    if (!loop().receiving())
        return false;
    if (!m_capturePath.empty()) {
        try {
            // The log's software delta counts from the recording's start, as the capture's does.
            m_recorder->start(m_capturePath, &m_writer->renderer());
        } catch (const base::FileError& e) {
            std::cerr << m_who << e.what() << '\n';
            // A capture that cannot be made stops the receiving just started, so returning false
            // leaves nothing running.
            loop().ZastavitButtonClick();
            return false;
        }
    }
    if (!m_pcapngPath.empty()) {
        try {
            // The pcapng file carries the program's version and the opened configurators' list,
            // which the view holds once receiving has started.
            m_pcapngRecorder->setFormat(capture::CaptureFormat::Pcapng, "lumo-cli " + base::FileVersionText(),
                                        m_view.listText());
            m_pcapngRecorder->start(m_pcapngPath);
        } catch (const base::FileError& e) {
            std::cerr << m_who << e.what() << '\n';
            loop().ZastavitButtonClick();
            return false;
        }
    }
    std::cerr << m_who << m_view.listText() << ", " << m_view.firmwareLabel << "; receiving (Ctrl+C ends)";
    if (!m_capturePath.empty())
        std::cerr << ", recording into " << m_capturePath;
    if (!m_pcapngPath.empty())
        std::cerr << ", recording into " << m_pcapngPath;
    std::cerr << '\n';
    return true;
}

bool ReceiveSession::recordingWell()
{
    // An empty path needs no check; otherwise due events are flushed, and a recorder no longer
    // recording counts as a failed write, with its failure printed.
    auto well = [this](const std::string& path, capture::CaptureRecorder& recorder) {
        if (path.empty())
            return true;
        recorder.flushIfDue();
        if (recorder.recording())
            return true;
        std::cerr << m_who << recorder.failure() << '\n';
        return false;
    };
    // The text capture is checked first; if it failed, the pcapng one is not flushed on this pass.
    return well(m_capturePath, *m_recorder) && well(m_pcapngPath, *m_pcapngRecorder);
}

bool ReceiveSession::finishCapture()
{
    auto finish = [this](std::string& path, capture::CaptureRecorder* recorder) {
        if (path.empty() || !recorder)
            return true;
        // stop() is called even for a recorder that already stopped; its error is printed only
        // when it was still recording at this call.
        const bool wasRecording = recorder->recording();
        const std::string error = recorder->stop();
        // Clearing the path makes a later call, such as the destructor's, return true at once.
        path.clear();
        if (error.empty())
            return true;
        if (wasRecording)
            std::cerr << m_who << error << '\n';
        return false;
    };
    const bool text = finish(m_capturePath, m_recorder.get());
    // Both recorders are always finished: the text result is computed first and only combined
    // after the pcapng call.
    return finish(m_pcapngPath, m_pcapngRecorder.get()) && text;
}

int ReceiveSession::receiveFor(double seconds, const std::function<bool()>& done)
{
    // Cleared so that an interrupt that ended an earlier session does not end this one at once.
    g_interrupted = 0;
    // The previous handlers are kept and put back when the session ends.
    auto previous = std::signal(SIGINT, onInterrupt);
    auto previousTerm = std::signal(SIGTERM, onInterrupt);
    const std::int64_t start = m_clock.tickMs();
    // Not a positive number (not-a-number included): no limit; beyond a year: a year, so
    // that the conversion to milliseconds stays in range whoever checked the option.
    constexpr double kMaxSeconds = 31'536'000;
    const bool limited = seconds > 0;
    // E.g. 2.5 s gives a deadline 2 500 ms after start (the +0.5 rounds), while NaN or -1 fails
    // the test above and sets no deadline.
    const double limitS = std::min(seconds, kMaxSeconds);
    m_timer->setDeadline(limited ? start + static_cast<std::int64_t>(limitS * 1000.0 + 0.5) : -1);
    std::int64_t nextTick = start;
    int status = 0;
    while (!m_timer->endDue()) {
        if (done && done())
            break;
        const std::int64_t now = m_clock.tickMs();
        const bool continuation = m_timer->takeContinuation();
        // A continuation runs a pass at once and leaves the schedule alone.
        if (!continuation && now < nextTick) {
            // Short naps, so that a signal or the deadline is noticed in time.
            m_clock.sleepMs(std::min<std::int64_t>(nextTick - now, 10));
            continue;
        }
        if (!continuation) {
            // The next slot is one tick later; if passes fell behind, the schedule restarts from
            // now instead of running missed ticks back to back. With a tick of T: slot T and now
            // 3.5T give 2T, below now, so 4.5T.
            nextTick += link::kReceiveTickMs;
            if (nextTick < now)
                nextTick = now + link::kReceiveTickMs;
        }
        loop().Timer1Timer();
        std::cout.flush();
        // Checked after each pass, so a failed capture write ends the session with status 1.
        if (!recordingWell()) {
            status = 1;
            break;
        }
        if (!m_timer->switchedOn()) {
            status = 1; // the configurator failed; its error went to stderr
            break;
        }
    }
    // With reconnecting, the loop may still be searching when the session ends, and that counts as
    // failure.
    if (status == 0 && loop().searching()) {
        std::cerr << m_who << "ended while the configurator was still lost\n";
        status = 1;
    }
    // The deadline is dropped, so the timer, which outlives this call, is not left reporting the
    // end.
    m_timer->setDeadline(-1);
    std::signal(SIGINT, previous);
    std::signal(SIGTERM, previousTerm);
    // Receiving stops however the session ended, by count, time, signal, done or failure.
    loop().ZastavitButtonClick();
    std::cout.flush();
    return status;
}

} // namespace lumo::cli
