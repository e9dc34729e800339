/*
 * Adds the "monitor" subcommand, which opens a receive session, prints the live bus log and ends
 * on a time limit, a line count or Ctrl+C. The flags fill one shared MonitorOptions, and its log
 * part is handed whole to ReceiveSession. The session must be started, then received from, then
 * have its capture finished, in that order. A failed start, or a capture that cannot be finished,
 * makes the exit status 1.
 */
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/OptionChecks.h"

#include <memory>

namespace lumo::cli {

namespace {

// Upper bound of --count; WholeNumberInRange rejects anything above it before CLI11 converts the
// text.
constexpr std::int64_t kMaxMonitorLines = 1'000'000'000;

struct MonitorOptions {
    double seconds = 0; // 0: no limit
    // Everything the flags below set except --seconds (count, times, accept, filter, capture
    // paths, tables) goes straight to the session.
    ReceiveSession::Options log;
};

int runMonitor(const CliContext& ctx, const MonitorOptions& o)
{
    ReceiveSession session(ctx, o.log, "lumo-cli monitor: ");
    // Nothing is received when the start fails.
    if (!session.start())
        return 1;
    const int status = session.receiveFor(o.seconds);
    // The receive status counts only if the capture is finished; a capture that cannot be finished
    // turns even a clean receive into 1.
    return session.finishCapture() ? status : 1;
}

} // namespace

void registerMonitorCommand(CLI::App& app, CliContext& ctx)
{
    // Shared so the options outlive this function: CLI11 writes parsed values into these fields,
    // and the callback keeps its own copy of the pointer.
    auto options = std::make_shared<MonitorOptions>();
    CLI::App* monitor = app.add_subcommand(
        "monitor", "connect as \"Prohledat USB\" does and print the live bus log until Ctrl+C");
    // NumberInRange takes fractions and exponents, so "0.5" and "3e2" pass, while "inf" or "1e9"
    // are refused.
    monitor->add_option("--seconds", options->seconds, "end after S seconds (0 to 31536000; 0: no limit)")
        ->check(NumberInRange(0, kMaxListenSeconds, "seconds", "0: no limit"));
    monitor->add_option("--count", options->log.count, "end after N log lines (0 to 1000000000; 0: no limit)")
        ->check(WholeNumberInRange(0, kMaxMonitorLines, "lines", "0: no limit"));
    monitor->add_flag("--times", options->log.times, "a time line before each message (\"Časy\")");
    monitor->add_flag("--accept", options->log.accept, "show Accept messages too (\"Potvrzení\")");
    addTimeColumnOption(*monitor, options->log.timeColumn);
    monitor->add_flag("--no-color", options->log.noColor, "plain text even on a terminal");
    monitor->add_flag("--reconnect", options->log.reconnect, kReconnectHelp);
    monitor->add_option("--capture", options->log.capturePath,
                        "record everything received into a capture file (.lumocap), replaced if it exists");
    monitor->add_option("--pcapng", options->log.pcapngPath,
                        "record everything received into a pcapng file for Wireshark, replaced if it exists");
    addTablesOption(*monitor, options->log.tablesDir);
    // An empty --filter is refused with "an empty text matches no line".
    monitor->add_option("--filter", options->log.filter,
                        "print only the lines that contain TEXT, as the window's \"Filtr\" shows them "
                        "(exact letter case; --count counts these)")
        ->check(NonEmptyText("matches no line"));
    monitor->callback([&ctx, options] { ctx.exitCode = runMonitor(ctx, *options); });
}

} // namespace lumo::cli
