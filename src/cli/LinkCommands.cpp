#include "cli/Commands.h"

#include "backend/DriverBackend.h"
#include "base/Clock.h"
#include "base/Prompter.h"
#include "link/ConfiguratorLink.h"
#include "link/HostProtocol.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace lumo::cli {

namespace {

// Boxes become lines on stderr; the answer is the box's only button.
class StderrPrompter final : public base::Prompter {
public:
    base::PromptAnswer message(base::PromptKind, const std::string& text, base::PromptButtons buttons) override
    {
        std::string line;
        for (char c : text)
            if (c != '\r')
                line.push_back(c == '\n' ? ' ' : c);
        std::cerr << line << "\n";
        return buttons == base::PromptButtons::Abort ? base::PromptAnswer::Abort : base::PromptAnswer::Ok;
    }
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> openFile(const base::FileDialogSpec&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const base::FileDialogSpec&) override { return std::nullopt; }
    int showModal(base::ModalDialog&) override { return 0; }
};

struct Session {
    base::SystemClock clock;
    StderrPrompter prompter;
    backend::DriverBackend backend;
    std::unique_ptr<link::ConfiguratorLink> link;

    explicit Session(const CliContext& ctx)
    {
        backend::BackendOptions options;
        options.simulate = ctx.simulate;
        options.ports = ctx.ports;
        backend = backend::SelectDriverBackend(options, clock);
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
    Session s(ctx);
    // Which devices can appear depends on it, so the listing is where it is said.
    if (!s.backend.notice.empty())
        std::cerr << "lumo-cli: " << s.backend.notice << "\n";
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
    Session s(ctx);
    openFirstConfigurator(*s.link);
    const int result = link::Ping(*s.link);
    std::cout << result << "\n";
    ctx.exitCode = result == 0 ? 0 : 1;
    if (link::LinkIsOpen(*s.link))
        link::CloseLink(*s.link);
}

void runInfo(CliContext& ctx)
{
    Session s(ctx);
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
        static const char* dividers[] = {"100%", "50%", "33%", "25%"};
        char line[96];
        std::snprintf(line, sizeof line, "Settings byte: 0x%02X (comparator %.5f V, divider %s)", settings,
                      (settings & 0x1F) * 0.15625, dividers[(settings >> 5) & 3]);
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
