#pragma once
// A configurator connected over the simulated driver on a virtual clock, as the window
// has it when "Nahrát firmware" is chosen: link, discovery with its device list, the
// receive timer, and a progress that records what the update reported.
#include "base/Clock.h"
#include "base/Version.h"
#include "firmware/FirmwareCommand.h"
#include "firmware/UpdateProgress.h"
#include "link/ConfiguratorLink.h"
#include "link/Discovery.h"
#include "link/DiscoveryView.h"
#include "link/HardwareSettings.h"
#include "link/HostProtocol.h"
#include "link/ReceiveTimer.h"
#include "sim/SimulatedConfigurator.h"
#include "sim/SimulatedDriver.h"
#include "support/ScriptedPrompter.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace lumo::test {

class RecordingProgress final : public firmware::UpdateProgress {
public:
    explicit RecordingProgress(base::Clock& clock) : m_clock(clock) {}

    void begin(int blocks) override
    {
        began = blocks;
        shown = true;
        mark();
    }
    void blockWritten(int done) override
    {
        written.push_back(done);
        mark();
    }
    void idle() override
    {
        ++idles;
        mark();
        if (stopWhen && stopWhen())
            stopAsked = true; // as "Stop" pressed while the update waits
    }
    bool stillWanted() override
    {
        if (stopWhen && stopWhen())
            stopAsked = true;
        return !stopAsked && (stopAfterBlocks < 0 || static_cast<int>(written.size()) < stopAfterBlocks);
    }
    void end() override
    {
        shown = false;
        ++ends;
    }

    int began = -1;          // the block count begin() was given; -1: never called
    bool shown = false;
    int ends = 0;
    std::vector<int> written;
    long idles = 0;
    int stopAfterBlocks = -1; // "Stop" once this many blocks are written
    std::function<bool()> stopWhen; // "Stop" from the first report at which this holds
    bool stopAsked = false;
    std::int64_t longestGapMs = 0; // between two reports from begin on

private:
    void mark()
    {
        const std::int64_t now = m_clock.tickMs();
        if (m_last >= 0)
            longestGapMs = std::max(longestGapMs, now - m_last);
        m_last = now;
    }
    base::Clock& m_clock;
    std::int64_t m_last = -1;
};

struct UpdateRig {
    explicit UpdateRig(sim::SimModel model = sim::SimModel::ConfiguratorV2) : device(driver.addDevice(model))
    {
        discovery.buildDate = base::parseBuildDate(base::kBuildDate);
    }

    // Scans and connects as "Prohledat USB" does; forgets what that sent and showed.
    void connect()
    {
        discovery.ProhledatButtonClick();
        prompter.clear();
        device.clearRecords();
    }
    std::string update(const std::string& file) { return command.updateFromFile(file, discovery, timer).text; }
    const std::vector<std::uint8_t>& memory() const { return device.bootloader().memory(); }

    base::VirtualClock clock;
    ScriptedPrompter prompter;
    sim::SimulatedDriver driver{clock};
    sim::SimulatedConfigurator& device;
    link::ConfiguratorLink link{driver, prompter, clock};
    link::MemoryDiscoveryView view;
    link::HardwareSettings settings{link};
    link::Discovery discovery{link, view, settings};
    link::FlagTimer timer;
    RecordingProgress progress{clock};
    firmware::FirmwareCommand command{progress};
};

} // namespace lumo::test
