#pragma once
#include "base/Clock.h"
#include "link/ConfiguratorLink.h"
#include "link/Discovery.h"
#include "link/DiscoveryView.h"
#include "link/HardwareSettings.h"
#include "link/HostProtocol.h"
#include "link/ReceiveLog.h"
#include "link/ReceiveLoop.h"
#include "link/ReceiveTimer.h"
#include "sim/SimulatedConfigurator.h"
#include "sim/SimulatedDriver.h"
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <set>

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::test {

using Bytes = std::vector<std::uint8_t>;

// What the receive loop logged: status lines as they are, bus messages as
// "MSG <hex bytes> hw=<delta>".
class RecordingLog final : public link::ReceiveLog {
public:
    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override
    {
        std::string line = "MSG";
        for (std::size_t i = 0; i < count; ++i) {
            static constexpr char digits[] = "0123456789ABCDEF";
            line += ' ';
            line += digits[bytes[i] >> 4];
            line += digits[bytes[i] & 0x0F];
        }
        line += " hw=" + std::to_string(hwDelta);
        lines.push_back(line);
    }
    void AppendLogLine(std::string_view text) override { lines.emplace_back(text); }
    void ScrollToEnd() override { ++scrolls; }
    void linkClosed(std::string_view text) override { closed.emplace_back(text); }

    std::vector<std::string> lines;
    int scrolls = 0;
    std::vector<std::string> closed; // link failures that ended receiving
};

class NamedDialog final : public base::ModalDialog {
public:
    std::string dialogName() const override { return "TLumoKonfigurator2SetForm"; }
    int execModal() override { return 0; }
};

// One program's link set-up against simulated configurators on a virtual clock.
class ConnectFixture : public ::testing::Test {
protected:
    ConnectFixture() { settings.setDialog(&dialog); }

    // Adds a configurator with recording of its packets cleared at connect time.
    sim::SimulatedConfigurator& addDevice(sim::SimModel model = sim::SimModel::ConfiguratorV2)
    {
        return driver.addDevice(model);
    }
    // Host packets the device received, as byte vectors.
    static const std::vector<Bytes>& packets(sim::SimulatedConfigurator& d) { return d.hostPackets(); }
    static bool sent(sim::SimulatedConfigurator& d, const Bytes& packet)
    {
        for (const auto& p : d.hostPackets())
            if (p == packet)
                return true;
        return false;
    }
    // Records of the modal dialogs shown.
    int modalsShown() const
    {
        int n = 0;
        for (const auto& r : prompter.records)
            n += r.what == "modal";
        return n;
    }
    // Runs timer ticks for the given virtual time (one every 50 ms) while receiving.
    void runTicks(int count)
    {
        for (int i = 0; i < count && timer.enabled(); ++i) {
            clock.sleepMs(50);
            loop.Timer1Timer();
        }
    }

    base::VirtualClock clock;
    ScriptedPrompter prompter;
    sim::SimulatedDriver driver{clock};
    link::ConfiguratorLink link{driver, prompter, clock};
    link::MemoryDiscoveryView view;
    link::HardwareSettings settings{link};
    link::Discovery discovery{link, view, settings};
    link::FlagTimer timer;
    RecordingLog log;
    link::ReceiveLoop loop{link, timer, log, discovery};
    NamedDialog dialog;
};

} // namespace lumo::test
