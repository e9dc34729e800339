// lumo-extcap: Wireshark's live-capture helper. Wireshark (or tshark, through dumpcap)
// runs every program in its extcap folder to ask which interfaces it offers, then runs
// the chosen one with --capture and a pipe (--fifo) to read packets from. Here the pipe
// gets the live bus as pcapng (capture/PcapngFile.h: link type 147 for the messages, 148
// for the link's events), received exactly as `lumo-cli monitor` receives it.
//
//   lumo-extcap --extcap-interfaces
//   lumo-extcap --extcap-interface lumo-sim --extcap-dlts
//   lumo-extcap --extcap-interface lumo-sim --extcap-config
//   lumo-extcap --extcap-interface lumo-sim --capture --fifo PIPE [--address HEX] [--mode debug|config]
//
// Interfaces: one per device the driver lists ("lumo-0", "lumo-1", ... in listing order,
// connected by description), and "lumo-sim", the simulated configurator.
#include "base/HexText.h"
#include "base/Version.h"
#include "bus/DeviceConstants.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "link/ConnectionState.h"
#include "link/LinkStack.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using lumo::cli::CliContext;

constexpr std::string_view kSimInterface = "lumo-sim";
constexpr std::string_view kDevicePrefix = "lumo-";
constexpr std::string_view kExtcapVersion = "1.0";

struct Arguments {
    std::map<std::string, std::string> values; // --name value or --name=value
    std::vector<std::string> flags;
    bool has(std::string_view flag) const
    {
        for (const auto& f : flags)
            if (f == flag)
                return true;
        return false;
    }
    std::string value(const std::string& name) const
    {
        auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
};

// The options that carry a value; every other "--name" is a flag.
bool takesValue(std::string_view name)
{
    return name == "--extcap-interface" || name == "--fifo" || name == "--extcap-version" ||
           name == "--extcap-capture-filter" || name == "--address" || name == "--mode" ||
           name == "--extcap-control-in" || name == "--extcap-control-out";
}

Arguments parseArguments(int argc, char** argv)
{
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const auto eq = arg.find('=');
        if (eq != std::string::npos && arg.rfind("--", 0) == 0) {
            a.values[arg.substr(0, eq)] = arg.substr(eq + 1);
        } else if (takesValue(arg) && i + 1 < argc) {
            a.values[arg] = argv[++i];
        } else {
            a.flags.push_back(arg);
        }
    }
    return a;
}

// The devices the driver lists now, by description; nothing said on the terminal.
std::vector<std::string> listedDevices()
{
    CliContext ctx;
    lumo::base::SystemClock clock;
    lumo::cli::StderrPrompter prompter("");
    lumo::link::LinkStack stack(lumo::cli::selectBackend(ctx, clock).driver, lumo::link::LinkSeams{prompter, clock});
    lumo::link::ConfiguratorLink& link = stack.link();
    link.ReportDriverErrors = false;
    std::vector<std::string> out;
    if (link.GetFTDeviceCount() != lumo::link::ftOk)
        return out;
    for (std::uint32_t i = 0; i < link.deviceCount(); ++i)
        if (link.GetFTDeviceDescription(i) == lumo::link::ftOk)
            out.push_back(link.deviceDescription());
    return out;
}

void printInterfaces()
{
    std::cout << "extcap {version=" << kExtcapVersion << "}{help=file:///usr/share/doc/lumo-tester/README.md}\n";
    const auto devices = listedDevices();
    for (std::size_t i = 0; i < devices.size(); ++i)
        std::cout << "interface {value=" << kDevicePrefix << i << "}{display=Lumo: " << devices[i] << "}\n";
    std::cout << "interface {value=" << kSimInterface << "}{display=Lumo: simulovaný konfigurátor}\n";
}

void printDlts()
{
    std::cout << "dlt {number=147}{name=USER0}{display=Lumo sběrnice}\n";
}

void printConfig()
{
    std::cout << "arg {number=0}{call=--address}{display=Adresa konfigurátoru (DevID)}{type=string}"
                 "{default=" << lumo::base::hex2(lumo::bus::kDefaultDevId) << "}"
                 "{validation=^[0-9A-Fa-f]{1,2}$}"
                 "{tooltip=Vlastní adresa konfigurátoru na sběrnici, 01 až FE (hex)}\n";
    std::cout << "arg {number=1}{call=--mode}{display=Mód}{type=selector}"
                 "{tooltip=Debug: konfigurátor předává veškerý provoz sběrnice}\n";
    std::cout << "value {arg=1}{value=debug}{display=Debug}{default=true}\n";
    std::cout << "value {arg=1}{value=config}{display=Config}{default=false}\n";
}

int capture(const Arguments& a)
{
    const std::string iface = a.value("--extcap-interface");
    const std::string fifo = a.value("--fifo");
    if (fifo.empty()) {
        std::cerr << "lumo-extcap: --capture needs --fifo PATH\n";
        return 2;
    }
    CliContext ctx;
    std::string description;
    if (iface == kSimInterface) {
        ctx.simulate = true;
    } else if (iface.rfind(kDevicePrefix, 0) == 0) {
        const auto devices = listedDevices();
        const std::string index = iface.substr(kDevicePrefix.size());
        std::size_t n = devices.size();
        if (!index.empty() && index.find_first_not_of("0123456789") == std::string::npos && index.size() < 6)
            n = static_cast<std::size_t>(std::stoul(index));
        if (n >= devices.size()) {
            std::cerr << "lumo-extcap: no device " << iface << " (the devices listed have changed)\n";
            return 1;
        }
        description = devices[n];
    } else {
        std::cerr << "lumo-extcap: unknown interface \"" << iface << "\"\n";
        return 2;
    }
    int address = lumo::bus::kDefaultDevId;
    if (const std::string text = a.value("--address"); !text.empty()) {
        const auto parsed = lumo::base::parseHexDigits(text);
        if (!parsed || *parsed < 1 || *parsed > 254) {
            std::cerr << "lumo-extcap: --address must be 01 to FE (hex), not \"" << text << "\"\n";
            return 2;
        }
        address = static_cast<int>(*parsed);
    }
    const std::string mode = a.value("--mode");
    if (!mode.empty() && mode != "debug" && mode != "config") {
        std::cerr << "lumo-extcap: --mode must be debug or config, not \"" << mode << "\"\n";
        return 2;
    }

#ifdef SIGPIPE
    // Wireshark closes the pipe when it stops: the write fails and the capture ends.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // What the session says on the way is for a terminal; Wireshark shows a helper's
    // stderr as an error, so it is said only when the capture fails.
    std::ostringstream said;
    std::streambuf* terminal = std::cerr.rdbuf(said.rdbuf());
    int status = 1;
    {
        lumo::cli::ReceiveSession::Options o;
        o.printLog = false;
        o.noColor = true;
        o.pcapngPath = fifo;
        lumo::cli::ReceiveSession session(ctx, o, "lumo-extcap: ");
        if (!description.empty())
            session.discovery().setPreferredDevice(lumo::link::PreferredDevice{description, "", ""});
        session.discovery().DevID = address;
        session.view().idEdit = lumo::base::hex2(static_cast<std::uint8_t>(address));
        session.view().mode = mode == "config" ? 1 : 0;
        if (session.start()) {
            status = session.receiveFor(0);
            if (!session.finishCapture() && status == 0)
                status = 1;
        }
    }
    std::cerr.rdbuf(terminal);
    // Wireshark ends a capture by closing its end of the pipe: the next write fails with
    // a broken pipe, which is the capture's end, not a failure.
    if (status != 0 && said.str().find(std::strerror(EPIPE)) != std::string::npos)
        status = 0;
    if (status != 0)
        std::cerr << said.str();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const Arguments a = parseArguments(argc, argv);
    if (a.has("--version")) {
        std::cout << "lumo-extcap " << lumo::base::FileVersionText() << '\n';
        return 0;
    }
    if (a.has("--extcap-interfaces")) {
        printInterfaces();
        return 0;
    }
    if (a.has("--extcap-dlts")) {
        printDlts();
        return 0;
    }
    if (a.has("--extcap-config")) {
        printConfig();
        return 0;
    }
    if (a.has("--capture"))
        return capture(a);
    std::cerr << "lumo-extcap: Wireshark's live-capture helper for the Lumo bus; Wireshark runs it from its extcap "
                 "folder.\nUsage: lumo-extcap --extcap-interfaces | --extcap-interface IF (--extcap-dlts | "
                 "--extcap-config | --capture --fifo PATH [--address HEX] [--mode debug|config])\n";
    return 2;
}
