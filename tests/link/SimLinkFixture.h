#pragma once
#include "base/Clock.h"
#include "link/ConfiguratorLink.h"
#include "link/HostProtocol.h"
#include "sim/SimulatedDriver.h"
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumo::test {

// A link over the simulated driver with one configurator, on a virtual clock.
class SimLinkTest : public ::testing::Test {
protected:
    base::VirtualClock clock;
    sim::SimulatedDriver driver{clock};
    sim::SimulatedConfigurator& dev = driver.addDevice();
    ScriptedPrompter prompter;
    link::ConfiguratorLink link{driver, prompter, clock};

    // Opens the configurator with its port profile and forgets what that wrote.
    void open()
    {
        ASSERT_EQ(link.GetFTDeviceCount(), link::ftOk);
        ASSERT_EQ(link.GetFTDeviceLocation(0), link::ftOk);
        ASSERT_EQ(link.Open_USB_Device_By_Device_Location(link.deviceLocation()), link::ftOk);
        ASSERT_EQ(link.applyPortProfile(link::PortProfile::Configurator), link::ftOk);
        dev.clearRecords();
        driver.clearCalls();
    }

    // Calls of the driver other than reads (which depend on timing of the loops).
    std::vector<std::string> callsWithout(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& c : driver.calls())
            if (c.compare(0, prefix.size(), prefix) != 0)
                out.push_back(c);
        return out;
    }
};

using Bytes = std::vector<std::uint8_t>;

} // namespace lumo::test
