#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/OptionChecks.h"

#include "base/Version.h"

#include <iostream>

int main(int argc, char** argv)
{
    lumo::cli::prepareConsole();
    lumo::cli::CliContext ctx;
    CLI::App app{"lumo-cli: headless companion of Lumo Tester (bus log, configurator link)", "lumo-cli"};
    // The same options on every system: on Windows an argument such as /data/x.lumotest is
    // a file, not a "/option" (set before the subcommands, which take it over).
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string("lumo-cli ") + lumo::base::FileVersionText());
    app.add_flag("--simulate", ctx.simulate, "use the built-in simulated configurator");
    app.add_option("--port", ctx.ports, "serial device to use, PATH or PATH=Description (repeatable)")
        ->check(lumo::cli::PortSpec());
    app.require_subcommand(0, 1);

    lumo::cli::registerLinkCommands(app, ctx);
    lumo::cli::registerLogCommands(app, ctx);
    lumo::cli::registerMonitorCommand(app, ctx);
    lumo::cli::registerToolCommands(app, ctx);
    lumo::cli::registerComposeCommands(app, ctx);
    lumo::cli::registerFirmwareCommands(app, ctx);
    lumo::cli::registerStatsCommand(app, ctx);
    lumo::cli::registerRunCommand(app, ctx);
    lumo::cli::registerPcapngCommand(app, ctx);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end the parse with success.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
            return app.exit(e);
        return lumo::cli::sayUsageError(app, e);
    }
    if (app.get_subcommands().empty()) {
        std::cout << app.help();
        return 0;
    }
    return ctx.exitCode;
}
