/*
 * Runs the stats subcommand, which listens to the bus through a ReceiveSession whose tap is a
 * TrafficRecorder filling a BusStatistics, then prints one snapshot of it as a table or as JSON.
 * Registration binds the options to a shared StatsOptions that the callback reads once parsing is
 * done. The run keeps a fixed order: start receiving, reset the statistics, receive for the chosen
 * time, then take the snapshot on the same clock.
 */
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/OptionChecks.h"
#include "overview/BusStatistics.h"
#include "overview/StatsReport.h"
#include "overview/TrafficRecorder.h"

#include <iostream>
#include <memory>

namespace lumo::cli {

namespace {

struct StatsOptions {
    double seconds = 10; // 0: until Ctrl+C
    bool json = false;
    bool reconnect = false;
    std::string tablesDir;
};

int runStats(const CliContext& ctx, const StatsOptions& o)
{
    base::SystemClock clock;
    overview::BusStatistics statistics;
    // The recorder writes what it sees into statistics, and the session feeds it through
    // session.tap below.
    overview::TrafficRecorder recorder(clock, &statistics, nullptr);
    ReceiveSession::Options session;
    session.printLog = false;
    session.tap = &recorder;
    session.reconnect = o.reconnect;
    session.tablesDir = o.tablesDir;
    ReceiveSession receive(ctx, session, "lumo-cli stats: ");
    // When receiving cannot start, the exit code is 1 and no report is printed.
    if (!receive.start())
        return 1;
    // Counted from the moment receiving started.
    statistics.reset(clock.tickMs());
    const int status = receive.receiveFor(o.seconds);
    // The snapshot is taken at the end tick, so the span it covers runs from the reset to here.
    const overview::StatisticsSnapshot snapshot = statistics.snapshot(clock.tickMs());
    std::cout << (o.json ? overview::formatStatsJson(snapshot, receive.tables())
                         : overview::formatStatsTable(snapshot, receive.tables()));
    std::cout.flush();
    // The receive status becomes the exit code even though the report has already been printed.
    return status;
}

} // namespace

void registerStatsCommand(CLI::App& app, CliContext& ctx)
{
    // The options live in a shared_ptr because the parser writes into their fields and the
    // callback reads them after this function has returned.
    auto options = std::make_shared<StatsOptions>();
    CLI::App* stats = app.add_subcommand(
        "stats", "listen like monitor and print who is on the bus and how busy it is (\"Přehled sběrnice\")");
    stats->add_option("--seconds", options->seconds,
                      "listen for S seconds (0 to 31536000, default 10; 0: until Ctrl+C)")
        ->check(NumberInRange(0, kMaxListenSeconds, "seconds", "0: until Ctrl+C"));
    stats->add_flag("--json", options->json, "print JSON for scripts instead of the table");
    stats->add_flag("--reconnect", options->reconnect, kReconnectHelp);
    addTablesOption(*stats, options->tablesDir);
    // ctx is captured by reference, so it must outlive the parse that runs this callback.
    stats->callback([&ctx, options] { ctx.exitCode = runStats(ctx, *options); });
}

} // namespace lumo::cli
