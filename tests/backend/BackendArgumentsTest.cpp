/*
 * Checks that the backend options are picked out of a full command line, and that choosing a
 * driver falls back to the tty devices when the D2XX library cannot be loaded, with a notice that
 * says so.
 */
#include "backend/BackendArguments.h"
#include "backend/DriverBackend.h"
#include "base/Clock.h"
#include "link/FtDriver.h"

#include <gtest/gtest.h>

namespace lumo::backend {
namespace {

TEST(BackendArguments, SimulateAndPortsAmongOtherArguments)
{
    struct Case {
        std::vector<std::string> args;
        bool simulate;
        std::vector<std::string> ports;
    };
    const std::vector<Case> cases = {
        {{}, false, {}},
        {{"-d", "120", "--simulate"}, true, {}},
        {{"--port", "/dev/ttyUSB3", "--port=/tmp/pty=Lumo configurator v2"},
         false,
         {"/dev/ttyUSB3", "/tmp/pty=Lumo configurator v2"}},
        // A trailing --port without its value and an empty --port= name nothing.
        {{"--DPI=96", "--port="}, false, {}},
        {{"--port"}, false, {}},
    };
    // Each whole argument list goes through the parser: unrelated options such as -d and --DPI
    // must be ignored, and a port's value keeps everything after the first = as one entry.
    for (const auto& c : cases) {
        const BackendOptions o = ParseBackendArguments(c.args);
        EXPECT_EQ(o.simulate, c.simulate);
        EXPECT_EQ(o.ports, c.ports);
    }
}

TEST(DriverBackend, BackendFallsBackToTheTtyDevicesAndSaysSo)
{
    base::VirtualClock clock;
    BackendOptions options;
    // An empty sysfs root and a D2XX library path that cannot load must give the tty backend, a
    // notice containing "not loaded", and a device count of one, the single port given.
    options.sysfsRoot = "";
    options.ports = {"/dev/null=Port"};
    options.d2xxLibraries = {"/nonexistent/libftd2xx.so"};
    DriverBackend backend = selectDriverBackend(options, clock);
    EXPECT_EQ(backend.name, "tty");
    EXPECT_NE(backend.notice.find("not loaded"), std::string::npos);
    std::uint32_t count = 0;
    EXPECT_EQ(backend.driver->listDeviceCount(count), link::ftOk);
    EXPECT_EQ(count, 1u);
}

} // namespace
} // namespace lumo::backend
