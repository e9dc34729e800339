// lumo-sim: the simulated configurator behind a pseudo-terminal. Prints the terminal's
// path on the first line of its output and serves until interrupted.
#include "base/Clock.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedConfigurator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

const char* kUsage =
    "usage: lumo-sim [options]\n"
    "  --model v2|v1|rfid       what the device describes itself as (default v2)\n"
    "  --firmware-date D.M.YYYY firmware date it reports (default 13.4.2021)\n"
    "  --settings N             analogue input settings byte (default 0x39)\n"
    "  --line-voltage V         bus line voltage it measures (default 12)\n"
    "  --no-devices             no virtual bus devices (a quiet bus)\n"
    "  --no-time-reports        no hardware time delta before bus messages\n"
    "  --line-rate              bytes take their 57 600 Bd line time\n";

bool parseDate(const std::string& text, int& d, int& m, int& y)
{
    return std::sscanf(text.c_str(), "%d.%d.%d", &d, &m, &y) == 3 && d >= 1 && d <= 31 && m >= 1 && m <= 12 &&
           y >= 2000 && y <= 2255;
}

} // namespace

int main(int argc, char** argv)
{
    lumo::base::SystemClock clock;
    lumo::sim::SimulatedConfigurator device(clock);
    device.setRecording(false);
    device.setTimeReports(true);
    bool devices = true;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "lumo-sim: " << a << " needs a value\n" << kUsage;
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--model") {
            const std::string m = value();
            if (m == "v2")
                device.setModel(lumo::sim::SimModel::ConfiguratorV2);
            else if (m == "v1")
                device.setModel(lumo::sim::SimModel::ConfiguratorV1);
            else if (m == "rfid")
                device.setModel(lumo::sim::SimModel::RfidReader);
            else {
                std::cerr << "lumo-sim: unknown model " << m << "\n";
                return 2;
            }
        } else if (a == "--firmware-date") {
            int d = 0, m = 0, y = 0;
            if (!parseDate(value(), d, m, y)) {
                std::cerr << "lumo-sim: the date is D.M.YYYY\n";
                return 2;
            }
            device.setFirmwareDate(static_cast<std::uint8_t>(y - 2000), static_cast<std::uint8_t>(m),
                                   static_cast<std::uint8_t>(d));
        } else if (a == "--settings") {
            device.setSettingsByte(static_cast<std::uint8_t>(std::strtoul(value().c_str(), nullptr, 0)));
        } else if (a == "--line-voltage") {
            device.setLineVoltage(std::strtod(value().c_str(), nullptr));
        } else if (a == "--no-devices") {
            devices = false;
        } else if (a == "--no-time-reports") {
            device.setTimeReports(false);
        } else if (a == "--line-rate") {
            device.setLineRate(57600);
        } else {
            std::cerr << "lumo-sim: unknown option " << a << "\n" << kUsage;
            return 2;
        }
    }
    if (devices)
        device.addStandardDevices();

    lumo::sim::PtyServer server(device);
    std::string error;
    if (!server.open(error)) {
        std::cerr << "lumo-sim: " << error << "\n";
        return 1;
    }
    std::cout << server.slavePath() << std::endl;
    std::cerr << "lumo-sim: " << device.description() << " on " << server.slavePath() << "; try: lumo-cli --port "
              << server.slavePath() << " ping\n";

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop)
        server.pump(1);
    return 0;
}
