#pragma once
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace lumo::cli {

// Options shared by every subcommand, filled by the top-level parser.
struct CliContext {
    bool simulate = false;                // --simulate: the built-in configurator
    std::vector<std::string> ports;       // --port PATH[=Description], repeatable
    int exitCode = 0;                     // set by the subcommand that ran
};

// Each group of subcommands registers itself here; every file owns its group.
void registerLinkCommands(CLI::App& app, CliContext& ctx);    // list, ping, info
void registerLogCommands(CLI::App& app, CliContext& ctx);     // decode
void registerMonitorCommand(CLI::App& app, CliContext& ctx);  // monitor
void registerToolCommands(CLI::App& app, CliContext& ctx);    // hexdec, float, cipher
void registerComposeCommands(CLI::App& app, CliContext& ctx); // compose, send
void registerFirmwareCommands(CLI::App& app, CliContext& ctx); // flash, hexfile
void registerStatsCommand(CLI::App& app, CliContext& ctx);    // stats
void registerRunCommand(CLI::App& app, CliContext& ctx);      // run
void registerPcapngCommand(CLI::App& app, CliContext& ctx);   // pcapng

} // namespace lumo::cli
