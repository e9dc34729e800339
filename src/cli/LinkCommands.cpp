#include "cli/Commands.h"

#include "cli/CliSupport.h"
#include "link/ConfiguratorLink.h"
#include "link/HardwareSettings.h"
#include "link/HostProtocol.h"
#include "link/LinkStack.h"
#include "link/TtyDriver.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace lumo::cli {

namespace {

// The backend and the link; the listing says the backend's notice, the others do not.
struct Session {
    base::SystemClock clock;
    StderrPrompter prompter{""};
    link::LinkStack stack;

    Session(const CliContext& ctx, bool sayNotice)
        : stack((sayNotice ? openBackend(ctx, clock, "lumo-cli: ") : selectBackend(ctx, clock)).driver,
                link::LinkSeams{prompter, clock})
    {
        stack.link().AddSystemReason = true;
    }
};

// Opens the first configurator in the list with the configurator port profile. Driver
// errors have gone to stderr by then.
bool openFirstConfigurator(link::LinkStack& stack)
{
    const link::LinkStack::OpenResult result = stack.openFirstConfigurator();
    if (result == link::LinkStack::OpenResult::NotFound)
        std::cerr << "lumo-cli: no configurator found\n";
    return result == link::LinkStack::OpenResult::Opened;
}

// The path of a --port device that is not there (by its location), else empty.
std::string missingPortPath(const CliContext& ctx, std::uint32_t location)
{
    for (const auto& port : link::PortsFromOptions(ctx.ports, {}))
        if (port.location == location && link::PortPathMissing(port.path))
            return port.path;
    return {};
}

void runList(CliContext& ctx)
{
    // Which devices can appear depends on the backend, so the listing is where its
    // notice is said.
    Session s(ctx, true);
    link::ConfiguratorLink& l = s.stack.link();
    if (l.GetFTDeviceCount() != link::ftOk) {
        ctx.exitCode = 1;
        return;
    }
    // An empty stdout alone cannot tell "nothing plugged in" from a listing that failed.
    if (l.deviceCount() == 0)
        std::cerr << "lumo-cli list: no device found (plug in the configurator, or use --port PATH or --simulate)\n";
    for (std::uint32_t i = 0; i < l.deviceCount(); ++i) {
        if (l.GetFTDeviceDescription(i) != link::ftOk || l.GetFTDeviceLocation(i) != link::ftOk) {
            ctx.exitCode = 1;
            continue;
        }
        char location[16];
        std::snprintf(location, sizeof location, "0x%08X", static_cast<unsigned>(l.deviceLocation()));
        std::cout << i << "\t" << l.deviceDescription() << "\t" << location;
        // A --port path is listed as given; say so when nothing is there.
        if (const std::string missing = missingPortPath(ctx, l.deviceLocation()); !missing.empty())
            std::cout << "\t(" << missing << " does not exist)";
        std::cout << "\n";
    }
}

void runPing(CliContext& ctx)
{
    Session s(ctx, false);
    openFirstConfigurator(s.stack);
    const int result = link::Ping(s.stack.link());
    std::cout << result << "\n";
    ctx.exitCode = result == 0 ? 0 : 1;
    s.stack.close();
}

// "the firmware date answer came cut short: 1 of 3 bytes"
std::string shortAnswerText(const char* what, const link::ConfiguratorLink::ShortResponse& r)
{
    return std::string("lumo-cli info: the ") + what + " answer came cut short: " + std::to_string(r.got) + " of " +
           std::to_string(r.expected) + " bytes";
}

void runInfo(CliContext& ctx)
{
    Session s(ctx, false);
    link::ConfiguratorLink& l = s.stack.link();
    if (!openFirstConfigurator(s.stack)) {
        ctx.exitCode = 1;
        return;
    }
    const bool v2 = l.deviceDescription() == "Lumo configurator v2";
    // A driver failure has been said on stderr when it happened; nothing after it can
    // work, so info ends there instead of repeating it for every request.
    const std::uint64_t errors = l.driverErrorCount();
    auto driverFailed = [&] {
        if (l.driverErrorCount() == errors)
            return false;
        ctx.exitCode = 1;
        if (link::LinkIsOpen(l))
            link::CloseLink(l);
        return true;
    };
    auto shortAnswer = [&](int code, const char* what) {
        if (l.LastShortResponse.code != code)
            return;
        std::cerr << shortAnswerText(what, l.LastShortResponse) << "\n";
        ctx.exitCode = 1;
    };

    // The same start as connecting: settle, ping, then ask for the firmware date.
    l.clearShortResponse();
    const auto date = link::QueryFirmwareDate(l);
    if (driverFailed())
        return;
    if (date) {
        std::cout << "Firmware: " << int(date->day) << "." << int(date->month) << "." << 2000 + date->yearByte
                  << "\n";
    } else {
        std::cout << "Firmware: nezjištěno\n";
        shortAnswer(link::rspFirmwareDate, "firmware date");
        ctx.exitCode = 1;
    }

    std::uint8_t settings = 0;
    l.clearShortResponse();
    const bool settingsRead = link::ReadConfigData(l, 2, 1, &settings);
    if (driverFailed())
        return;
    if (settingsRead) {
        char line[96];
        std::snprintf(line, sizeof line, "Settings byte: 0x%02X (comparator %.5f V, divider %s)", settings,
                      link::ComparatorVolts(settings), link::kDividerNames[link::DividerCode(settings)]);
        std::cout << line << "\n";
    } else {
        std::cout << "Settings byte: not read\n";
        shortAnswer(link::rspConfigData, "settings byte");
        ctx.exitCode = 1;
    }

    if (!v2) {
        std::cout << "Line levels: none (no analogue input)\n";
    } else {
        link::LineLevels levels;
        l.clearShortResponse();
        const bool levelsRead = link::ReadLineLevels(l, levels);
        if (driverFailed())
            return;
        if (levelsRead) {
            char line[96];
            std::snprintf(line, sizeof line, "Line levels: %.3f V, %.3f V, %.3f V", levels.first, levels.second,
                          levels.third);
            std::cout << line << "\n";
        } else {
            shortAnswer(link::rspLineLevels, "line levels");
            ctx.exitCode = 1;
        }
    }
    link::CloseLink(l);
}

} // namespace

void registerLinkCommands(CLI::App& app, CliContext& ctx)
{
    app.add_subcommand("list", "list the USB devices: index, description, location")->callback([&ctx] {
        runList(ctx);
    });
    app.add_subcommand("ping", "ping the first configurator: 0 answered, -1 none open, -2 no answer")
        ->callback([&ctx] { runPing(ctx); });
    app.add_subcommand("info", "firmware date, settings byte and line levels of the first configurator")
        ->callback([&ctx] { runInfo(ctx); });
}

} // namespace lumo::cli
