/*
 * Starts lumo-sim with no devices on a pseudo-terminal and talks to it as a host would: finds and
 * opens the port through the link layer, sets the configurator profile and checks that a ping
 * answers 0. If the command line companion is built, it then runs that tool's ping on the same
 * port and expects "0" printed and a zero exit status.
 */
#include "base/Clock.h"
#include "link/ConfiguratorLink.h"
#include "link/HostProtocol.h"
#include "link/TtyDriver.h"
#include "support/LumoSimProcess.h"
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace lumo::sim {
namespace {


TEST(LumoSimOverPty, AnswersPing)
{
    if (!std::filesystem::exists(test::kLumoSimPath))
        GTEST_SKIP() << "lumo-sim is not built";
    test::LumoSimProcess sim;
    std::string path;
    // start fills path with the pseudo-terminal's name, which becomes the only port the driver
    // lists.
    ASSERT_TRUE(sim.start(path, {"--no-devices"}));

    base::SystemClock clock;
    link::TtyDriver driver("", link::PortsFromOptions({path}));
    test::ScriptedPrompter prompter;
    link::ConfiguratorLink l(driver, prompter, clock);
    // Counting devices comes first, then the location of device 0, and opening uses that location.
    ASSERT_EQ(l.GetFTDeviceCount(), link::ftOk);
    ASSERT_EQ(l.GetFTDeviceLocation(0), link::ftOk);
    ASSERT_EQ(l.Open_USB_Device_By_Device_Location(l.deviceLocation()), link::ftOk);
    l.applyPortProfile(link::PortProfile::Configurator);
    // Real time on a shared machine: one miss of the 50 ms budget is no fault, three are.
    int result = -2;
    for (int i = 0; i < 3 && result != 0; ++i)
        result = link::Ping(l);
    EXPECT_EQ(result, 0);
    // The port is closed first, so the companion can open it.
    link::CloseLink(l);

    // And the command line companion, after we let go of the port.
    if (std::filesystem::exists(test::kLumoCliPath)) {
        std::string line;
        int status = -1;
        // Up to three tries, stopping at the first zero exit status; only the last try's line is
        // checked.
        for (int i = 0; i < 3 && status != 0; ++i) {
            FILE* p = ::popen((test::kLumoCliPath + " --port " + path + " ping 2>/dev/null").c_str(), "r");
            ASSERT_NE(p, nullptr);
            char buf[64] = {};
            // An empty line stands for no output.
            line = std::fgets(buf, sizeof buf, p) ? buf : "";
            status = ::pclose(p);
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(line, "0\n");
    }
}

} // namespace
} // namespace lumo::sim
