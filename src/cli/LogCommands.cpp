#include "cli/Commands.h"

#include "base/Clock.h"
#include "base/FileError.h"
#include "base/HexText.h"
#include "capture/CaptureLoader.h"
#include "cli/CliSupport.h"
#include "cli/OptionChecks.h"
#include "log/LogSink.h"
#include "log/LogWriter.h"
#include "log/RunCutter.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace lumo::cli {

namespace {

struct DecodeOptions {
    bool runs = false;
    std::string tablesDir;
    bool accept = false;
    std::vector<std::string> hex;
    std::string capturePath;
    bool times = false;
    log::TimeColumn timeColumn = log::TimeColumn::Off;
};

// Prints each line the way `decode` shows it: the shown text, or one line per run.
class DecodeSink : public log::LogSink {
public:
    DecodeSink(std::ostream& out, bool runs) : m_out(out), m_runs(runs) {}
    void writeLine(const log::CutLine& line) override
    {
        if (m_runs)
            m_out << log::describeRuns(line);
        else
            m_out << line.text << '\n';
    }
    void clearLog() override {}

private:
    std::ostream& m_out;
    bool m_runs;
};

// A capture rendered as the window shows it when it is opened, the time lines as
// `monitor --times` printed them. Unreadable lines are said on stderr by number.
int decodeCapture(capture::CaptureLoader& loader, const std::string& path)
{
    capture::CaptureLoad load;
    try {
        load = loader.load(path, 0, [](std::string_view text) {
            // As the monitor said it when it happened.
            std::cout.flush();
            std::cerr << "decode: the link failed here: " << text << '\n';
        });
    } catch (const base::FileError& e) {
        std::cout.flush();
        std::cerr << "decode: " << e.what() << '\n';
        return 1;
    }
    std::cout.flush();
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
    base::SystemClock systemClock;
    capture::CaptureLoader loader(systemClock, tables);
    log::LogWriter& writer = loader.writer();
    writer.renderer().setShowAccepts(o.accept);
    writer.renderer().setShowTimes(o.times);
    writer.renderer().setTimeColumn(o.timeColumn);
    writer.renderer().setMarkDamaged(true);
    DecodeSink sink(std::cout, o.runs);
    writer.setLogSink(&sink);

    if (!o.capturePath.empty())
        return decodeCapture(loader, o.capturePath);

    int status = 0;
    auto decodeOne = [&](const std::string& text) {
        const auto bytes = base::parseHexBytes(text);
        if (!bytes) {
            std::cerr << "decode: not a hex message: " << quoteForMessage(text) << '\n';
            status = 1;
            return;
        }
        writer.LogBusMessage(bytes->data(), bytes->size(), log::kNoHwDelta);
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
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            decodeOne(line);
        }
    }
    std::cout.flush();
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
