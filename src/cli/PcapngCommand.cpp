/*
 * Adds the "pcapng" subcommand, which converts a capture file to pcapng through
 * capture::exportPcapng and reports on stderr. A FileError from the export ends with status 1
 * before anything else is said. Otherwise the collected problems, the skipped count beyond them
 * and a cut-short last line are listed, then the written counts. Input without the capture header
 * gives status 1 and removes the output. Any skipped line also gives 1, but the output is kept.
 */
#include "cli/Commands.h"

#include "base/FileError.h"
#include "base/Version.h"
#include "capture/PcapngFile.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace lumo::cli {

namespace {

struct PcapngOptions {
    std::string in;
    std::string out;
    // The interface description written when --configurator is not given.
    std::string configurator = "Lumo konfigurátor";
};

int runPcapng(const PcapngOptions& o)
{
    capture::PcapngExport result;
    try {
        // The file records "lumo-cli" and its version as the writer, and o.configurator as the bus
        // interface's description.
        result = capture::exportPcapng(o.in, o.out, "lumo-cli " + base::FileVersionText(), o.configurator);
    } catch (const base::FileError& e) {
        std::cerr << "pcapng: " << e.what() << '\n';
        return 1;
    }
    for (const auto& p : result.problems)
        std::cerr << "pcapng: " << o.in << ": " << p.text << '\n';
    // problems keeps only some of problemCount; 12 problems with 10 kept print "... 2 more lines
    // skipped".
    if (result.problemCount > result.problems.size())
        std::cerr << "pcapng: " << o.in << ": ... " << result.problemCount - result.problems.size()
                  << " more lines skipped\n";
    if (result.cutShort)
        std::cerr << "pcapng: " << o.in << ": the last line is cut short (the recording was interrupted); left out\n";
    if (!result.isCapture) {
        // The partly written output is removed so nothing is left for a file that was not a
        // capture; remove's result is not checked.
        std::remove(o.out.c_str());
        std::cerr << "pcapng: " << o.in << " is not a capture (no \"lumo-capture 1\" header)\n";
        return 1;
    }
    std::cerr << "pcapng: " << result.messages << " messages and " << result.events << " link events written to "
              << o.out << '\n';
    return result.problemCount > 0 ? 1 : 0;
}

} // namespace

void registerPcapngCommand(CLI::App& app, CliContext& ctx)
{
    // Shared for the same reason as the other commands: CLI11 fills these fields while parsing,
    // after this function returns.
    auto o = std::make_shared<PcapngOptions>();
    CLI::App* cmd = app.add_subcommand(
        "pcapng", "write a capture file (.lumocap) as pcapng for Wireshark: one packet per bus message "
                  "(link type 147), status lines and link failures as packets of a second interface (148)");
    cmd->add_option("IN", o->in, "the capture file (.lumocap)")->required();
    cmd->add_option("OUT", o->out, "the pcapng file to write (replaced if it exists)")->required();
    cmd->add_option("--configurator", o->configurator,
                    "the description of the bus interface in the file (default \"Lumo konfigurátor\")");
    cmd->callback([o, &ctx] { ctx.exitCode = runPcapng(*o); });
}

} // namespace lumo::cli
