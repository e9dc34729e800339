#include "cli/Commands.h"

#include "cli/CliSupport.h"
#include "link/HardwareSettings.h"
#include "link/ConfiguratorLink.h"
#include "link/HostProtocol.h"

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
    backend::DriverBackend backend;
    std::unique_ptr<link::ConfiguratorLink> link;

    Session(const CliContext& ctx, bool sayNotice)
    {
        backend = openBackend(ctx, clock, "lumo-cli: ");
        if (!sayNotice)
            backend.notice.clear();
        link = std::make_unique<link::ConfiguratorLink>(*backend.driver, prompter, clock);
    }
};

constexpr std::string_view kConfiguratorPrefix = "Lumo configurator";

// Opens the first configurator in the list with the configurator port profile. Driver
// errors have gone to stderr by then.
bool openFirstConfigurator(link::ConfiguratorLink& l)
{
    if (l.GetFTDeviceCount() != link::ftOk)
        return false;
    for (std::uint32_t i = 0; i < l.deviceCount(); ++i) {
        l.ReportDriverErrors = false;
        const bool described = l.GetFTDeviceDescription(i) == link::ftOk;
        l.ReportDriverErrors = true;
        if (!described || l.deviceDescription().compare(0, kConfiguratorPrefix.size(), kConfiguratorPrefix) != 0)
            continue;
        if (l.GetFTDeviceLocation(i) != link::ftOk)
            return false;
        if (l.Open_USB_Device_By_Device_Location(l.deviceLocation()) != link::ftOk)
            return false;
        l.applyPortProfile(link::PortProfile::Configurator);
        return true;
    }
    std::cerr << "lumo-cli: no configurator found\n";
    return false;
}

void runList(CliContext& ctx)
{
    // Which devices can appear depends on the backend, so the listing is where its
    // notice is said.
    Session s(ctx, true);
    link::ConfiguratorLink& l = *s.link;
    if (l.GetFTDeviceCount() != link::ftOk) {
        ctx.exitCode = 1;
        return;
    }
    for (std::uint32_t i = 0; i < l.deviceCount(); ++i) {
        if (l.GetFTDeviceDescription(i) != link::ftOk || l.GetFTDeviceLocation(i) != link::ftOk) {
            ctx.exitCode = 1;
            continue;
        }
        char location[16];
        std::snprintf(location, sizeof location, "0x%08X", static_cast<unsigned>(l.deviceLocation()));
        std::cout << i << "\t" << l.deviceDescription() << "\t" << location << "\n";
    }
}

void runPing(CliContext& ctx)
{
    Session s(ctx, false);
    openFirstConfigurator(*s.link);
    const int result = link::Ping(*s.link);
    std::cout << result << "\n";
    ctx.exitCode = result == 0 ? 0 : 1;
    if (link::LinkIsOpen(*s.link))
        link::CloseLink(*s.link);
}

void runInfo(CliContext& ctx)
{
    Session s(ctx, false);
    link::ConfiguratorLink& l = *s.link;
    if (!openFirstConfigurator(l)) {
        ctx.exitCode = 1;
        return;
    }
    const bool v2 = l.deviceDescription() == "Lumo configurator v2";
    base::Clock& clock = s.clock;
    // The same start as connecting: settle, ping, then ask for the firmware date.
    clock.sleepMs(50);
    link::Ping(l);
    clock.sleepMs(20);
    const std::uint8_t query[] = {link::pktFirmwareDate, 2};
    l.WriteBytes(query, 2);
    clock.sleepMs(20);
    link::PacketBuffer buffer{};
    bool dated = false;
    for (int i = 0; i < 100 && !dated; ++i) {
        dated = link::PrectiPrikaz(l, buffer) == link::rspFirmwareDate;
        if (!dated)
            clock.sleepMs(1);
    }
    if (dated) {
        std::cout << "Firmware: " << int(buffer[2]) << "." << int(buffer[1]) << "." << 2000 + buffer[0] << "\n";
    } else {
        std::cout << "Firmware: nezjištěno\n";
        ctx.exitCode = 1;
    }

    std::uint8_t settings = 0;
    if (link::ReadConfigData(l, 2, 1, &settings)) {
        char line[96];
        std::snprintf(line, sizeof line, "Settings byte: 0x%02X (comparator %.5f V, divider %s)", settings,
                      link::ComparatorVolts(settings), link::kDividerNames[link::DividerCode(settings)]);
        std::cout << line << "\n";
    } else {
        std::cout << "Settings byte: not read\n";
        ctx.exitCode = 1;
    }

    if (!v2) {
        std::cout << "Line levels: none (no analogue input)\n";
    } else if (link::LineLevels levels; link::ReadLineLevels(l, levels)) {
        char line[96];
        std::snprintf(line, sizeof line, "Line levels: %.3f V, %.3f V, %.3f V", levels.first, levels.second,
                      levels.third);
        std::cout << line << "\n";
    } else {
        ctx.exitCode = 1;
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
