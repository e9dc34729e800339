#include "cli/Commands.h"

#include "base/Clock.h"
#include "base/FileError.h"
#include "base/HexText.h"
#include "capture/CapturePlayer.h"
#include "capture/EventClock.h"
#include "cli/CliSupport.h"
#include "cli/Console.h"
#include "cli/OptionChecks.h"
#include "link/ReceiveLog.h"
#include "log/MessageRenderer.h"
#include "log/RenderedText.h"
#include "log/RunCutter.h"

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::cli {

namespace {

// What one read of stdin takes at most.
constexpr std::size_t kStdinBlock = 64 * 1024;

struct DecodeOptions {
    bool runs = false;
    std::string tablesDir;
    bool accept = false;
    std::vector<std::string> hex;
    std::string capturePath;
    bool times = false;
    log::TimeColumn timeColumn = log::TimeColumn::Off;
};

// The system clock with the zone's offset looked up once per minute of UTC instead of for
// every message (a zone's offset changes only at whole minutes). Decoding reads the
// local time for each message it renders, and asking the C library for it cost more than
// the rest of the time stamp.
class MinuteZoneClock final : public base::Clock {
public:
    std::int64_t tickMs() override { return m_system.tickMs(); }
    bool queryCounter(std::int64_t& value) override { return m_system.queryCounter(value); }
    std::int64_t counterFrequency() override { return m_system.counterFrequency(); }
    void sleepMs(std::int64_t ms) override { m_system.sleepMs(ms); }
    void sleepUs(std::int64_t us) override { m_system.sleepUs(us); }
    std::int64_t utcTimeUs() override { return m_system.utcTimeUs(); }
    std::int64_t localTimeMs() override
    {
        const std::int64_t us = utcTimeUs();
        return localMsFromUtcMs(us >= 0 ? us / 1000 : -((-us + 999) / 1000));
    }
    std::int64_t localMsFromUtcMs(std::int64_t utcMs) override
    {
        const std::int64_t minute = utcMs >= 0 ? utcMs / 60'000 : -((-utcMs + 59'999) / 60'000);
        if (!m_known || minute != m_minute) {
            m_offsetMs = m_system.localMsFromUtcMs(minute * 60'000) - minute * 60'000;
            m_minute = minute;
            m_known = true;
        }
        return utcMs + m_offsetMs;
    }

private:
    base::SystemClock m_system;
    bool m_known = false;
    std::int64_t m_minute = 0;
    std::int64_t m_offsetMs = 0;
};

// Prints each line the way `decode` shows it: the shown text, or one line per run. The
// lines gather in a buffer that goes to stdout in large writes: when it is full, and
// whenever flush() is called (before anything goes to stderr, so that the two streams
// keep their order, and before the input is waited for).
class DecodeSink {
public:
    explicit DecodeSink(bool runs) : m_runs(runs) { m_buffer.reserve(kFlushAt + 4096); }
    ~DecodeSink() { flush(); }
    bool runs() const { return m_runs; }
    void writeLine(const log::CutLine& line)
    {
        if (m_runs)
            m_buffer += log::describeRuns(line);
        else
            writeText(line.text);
    }
    void writeText(std::string_view text)
    {
        m_buffer += text;
        m_buffer += '\n';
        if (m_buffer.size() >= kFlushAt)
            flush();
    }
    void flush()
    {
        if (!m_buffer.empty())
            std::cout.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        std::cout.flush();
        m_buffer.clear();
    }

private:
    static constexpr std::size_t kFlushAt = 256 * 1024;
    bool m_runs;
    std::string m_buffer;
};

// The traffic log as decode prints it: what the log writer does for the window's log
// (the optional time line, then the message line; status lines; lines of only markers
// left out), except that without --runs a message's line is not cut into runs, only its
// shown text taken. A link failure goes to onLinkClosed (it is no log line).
class DecodeLog final : public link::ReceiveLog {
public:
    DecodeLog(log::MessageRenderer& renderer, DecodeSink& sink) : m_renderer(renderer), m_sink(sink) {}
    void setOnLinkClosed(std::function<void(std::string_view)> f) { m_onLinkClosed = std::move(f); }

    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override
    {
        const log::RenderedMessage r = m_renderer.render(bytes, count, hwDelta);
        AppendLogLine(r.timeLine);
        if (m_sink.runs() || r.messageLine.empty()) {
            AppendLogLine(r.messageLine);
            return;
        }
        m_text.shownText(r.messageLine, m_shown);
        if (!m_shown.empty())
            m_sink.writeText(m_shown);
    }
    void AppendLogLine(std::string_view text) override
    {
        if (text.empty())
            return;
        m_cutter.cut(text, m_cut);
        if (!m_cut.entries.empty())
            m_sink.writeLine(m_cut);
    }
    void ScrollToEnd() override {}
    void linkClosed(std::string_view text) override
    {
        if (m_onLinkClosed)
            m_onLinkClosed(text);
    }

private:
    log::MessageRenderer& m_renderer;
    DecodeSink& m_sink;
    log::RunCutter m_cutter;
    log::CutLine m_cut;
    log::RenderedText m_text;
    std::string m_shown;
    std::function<void(std::string_view)> m_onLinkClosed;
};

// A capture rendered as the window shows it when it is opened, the time lines as
// `monitor --times` printed them. Unreadable lines are said on stderr by number.
int decodeCapture(DecodeLog& traffic, capture::EventClock& clock, log::MessageRenderer& renderer, DecodeSink& sink,
                  const std::string& path)
{
    capture::CaptureLoad load;
    traffic.setOnLinkClosed([&sink](std::string_view text) {
        // As the monitor said it when it happened.
        sink.flush();
        std::cerr << "decode: the link failed here: " << text << '\n';
    });
    try {
        capture::CapturePlayer player(traffic, clock, &renderer);
        load = capture::loadCapture(path, player, 0);
    } catch (const base::FileError& e) {
        sink.flush();
        std::cerr << "decode: " << e.what() << '\n';
        return 1;
    }
    sink.flush();
    for (const auto& p : load.problems)
        std::cerr << "decode: " << path << ": " << p.text << '\n';
    if (load.problemCount > load.problems.size())
        std::cerr << "decode: " << path << ": ... " << load.problemCount - load.problems.size()
                  << " more lines skipped\n";
    if (load.cutShort)
        std::cerr << "decode: " << path << ": the last line is cut short (the recording was interrupted); left out\n";
    if (!load.isCapture) {
        std::cerr << "decode: " << path << " is not a capture (no \"lumo-capture 1\" header)\n";
        return 1;
    }
    return load.problemCount > 0 ? 1 : 0;
}

int runDecode(const CliContext& ctx, const DecodeOptions& o)
{
    bool tablesOk = true;
    const base::NameTables tables = loadNameTablesFor(o.tablesDir, ctx.simulate, "decode: ", tablesOk);
    if (!tablesOk)
        return 1;
    MinuteZoneClock zoneClock;
    // A capture's events are rendered at the times it keeps.
    capture::EventClock clock(zoneClock);
    log::MessageRenderer renderer(clock, tables);
    renderer.setShowAccepts(o.accept);
    renderer.setShowTimes(o.times);
    renderer.setTimeColumn(o.timeColumn);
    renderer.setMarkDamaged(true);
    DecodeSink sink(o.runs);
    DecodeLog traffic(renderer, sink);

    if (!o.capturePath.empty())
        return decodeCapture(traffic, clock, renderer, sink, o.capturePath);

    int status = 0;
    std::vector<std::uint8_t> bytes;
    auto decodeOne = [&](std::string_view text) {
        if (!base::parseHexBytesInto(text, bytes)) {
            sink.flush();
            std::cerr << "decode: not a hex message: " << quoteForMessage(text) << '\n';
            status = 1;
            return;
        }
        traffic.LogBusMessage(bytes.data(), bytes.size(), log::kNoHwDelta);
    };

    if (!o.hex.empty()) {
        // "01 FE 01 0B ..." typed without quotes arrives as one byte per argument.
        bool allSingle = o.hex.size() > 1;
        for (const auto& h : o.hex)
            allSingle = allSingle && base::isSingleHexByte(h);
        if (allSingle) {
            std::string joined;
            for (const auto& h : o.hex)
                joined += h + ' ';
            decodeOne(joined);
        } else {
            for (const auto& h : o.hex)
                decodeOne(h);
        }
    } else {
        // Lines end at LF (a CR before it is blank space to the hex reader); the last one
        // may lack it. A line split between two reads waits in `carried`.
        auto decodeLine = [&](std::string_view line) {
            if (line.find_first_not_of(" \t\r") != std::string_view::npos)
                decodeOne(line);
        };
        std::vector<char> block(kStdinBlock);
        std::string carried;
        for (;;) {
            sink.flush();
            const std::size_t got = readStdin(block.data(), block.size());
            if (got == 0)
                break;
            std::string_view rest(block.data(), got);
            for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
                if (carried.empty()) {
                    decodeLine(rest.substr(0, end));
                } else {
                    carried.append(rest.data(), end);
                    decodeLine(carried);
                    carried.clear();
                }
            }
            carried.append(rest);
        }
        if (!carried.empty())
            decodeLine(carried);
    }
    sink.flush();
    return status;
}

} // namespace

void registerLogCommands(CLI::App& app, CliContext& ctx)
{
    auto opts = std::make_shared<DecodeOptions>();
    CLI::App* cmd = app.add_subcommand(
        "decode", "render bus messages as the traffic log shows them (HEX arguments, or one message per line on stdin)");
    cmd->add_flag("--runs", opts->runs, "one line per coloured run: attribute name, a tab, the run's text");
    addTablesOption(*cmd, opts->tablesDir);
    cmd->add_flag("--accept", opts->accept, "show Accept messages (as a ticked \"Potvrzení\")");
    CLI::Option* hex = cmd->add_option("hex", opts->hex,
                                       "one message per argument (\"01 FE 01 0B ...\" or 01FE010B...); single "
                                       "bytes given as separate arguments form one message");
    CLI::Option* capture =
        cmd->add_option("--capture", opts->capturePath,
                        "render a capture file (.lumocap, from `monitor --capture` or the tester) instead")
            ->excludes(hex);
    cmd->add_flag("--times", opts->times, "with --capture: the time lines as `monitor --times` printed them")
        ->needs(capture);
    addTimeColumnOption(*cmd, opts->timeColumn);
    cmd->callback([opts, &ctx] { ctx.exitCode = runDecode(ctx, *opts); });
}

} // namespace lumo::cli
