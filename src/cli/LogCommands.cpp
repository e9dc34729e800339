#include "cli/Commands.h"

#include "base/Clock.h"
#include "base/HexText.h"
#include "cli/CliSupport.h"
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

int runDecode(const CliContext& ctx, const DecodeOptions& o)
{
    bool tablesOk = true;
    const base::NameTables tables = loadNameTablesFor(o.tablesDir, ctx.simulate, "decode: ", tablesOk);
    if (!tablesOk)
        return 1;
    base::SystemClock clock;
    log::LogWriter writer(clock, tables);
    writer.renderer().setShowAccepts(o.accept);
    DecodeSink sink(std::cout, o.runs);
    writer.setLogSink(&sink);

    int status = 0;
    auto decodeOne = [&](const std::string& text) {
        const auto bytes = base::parseHexBytes(text);
        if (!bytes) {
            std::cerr << "decode: not a hex message: " << text << '\n';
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
    cmd->add_option("--tables", opts->tablesDir,
                    "folder with DevTypes.txt and Extended.txt (default: the current folder, else the program's)")
        ->check(CLI::ExistingDirectory);
    cmd->add_flag("--accept", opts->accept, "show Accept messages (as a ticked \"Potvrzení\")");
    cmd->add_option("hex", opts->hex,
                    "one message per argument (\"01 FE 01 0B ...\" or 01FE010B...); single bytes given as "
                    "separate arguments form one message");
    cmd->callback([opts, &ctx] { ctx.exitCode = runDecode(ctx, *opts); });
}

} // namespace lumo::cli
