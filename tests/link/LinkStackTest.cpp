#include "ConnectFixture.h"
#include "ForwardingDriver.h"

#include "link/LinkStack.h"
#include "link/StatusLines.h"

#include <memory>

namespace lumo::test {
namespace {

using Lines = std::vector<std::string>;
using OpenResult = link::LinkStack::OpenResult;

// The stack's own driver: passes everything on to the simulated one and notes its
// closes and its end in a list the test keeps.
class WatchedDriver final : public ForwardingDriver {
public:
    WatchedDriver(link::FtDriver& inner, Lines& events) : ForwardingDriver(inner), m_events(events) {}
    ~WatchedDriver() override { m_events.push_back("driver gone"); }
    link::FtStatus close(link::FtHandle h) override
    {
        m_events.push_back("close");
        return ForwardingDriver::close(h);
    }

private:
    Lines& m_events;
};

class LinkStackTest : public ::testing::Test {
protected:
    std::unique_ptr<link::LinkStack> makeStack()
    {
        return std::make_unique<link::LinkStack>(std::make_unique<WatchedDriver>(sim, events),
                                                 link::LinkSeams{prompter, clock, &view, &timer, &log});
    }
    void runTicks(link::LinkStack& stack, int count)
    {
        for (int i = 0; i < count && timer.enabled(); ++i) {
            clock.sleepMs(50);
            stack.loop().Timer1Timer();
        }
    }

    base::VirtualClock clock;
    sim::SimulatedDriver sim{clock};
    ScriptedPrompter prompter;
    link::MemoryDiscoveryView view;
    link::FlagTimer timer;
    RecordingLog log;
    Lines events;
};

// A device still open when the stack goes is closed before its driver goes, without a
// box even when closing fails (an unplugged device); a closed one is not closed again.
TEST_F(LinkStackTest, TearDownClosesAnOpenDeviceBeforeTheDriverGoes)
{
    struct Case {
        const char* name;
        bool connect;
        bool unplug;
        Lines events;
    } cases[] = {
        {"open", true, false, {"close", "driver gone"}},
        {"unplugged while open", true, true, {"close", "driver gone"}},
        {"never opened", false, false, {"driver gone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimulatedDriver fresh{clock};
        auto& device = fresh.addDevice();
        events.clear();
        prompter.clear();
        {
            link::LinkStack stack(std::make_unique<WatchedDriver>(fresh, events), link::LinkSeams{prompter, clock});
            if (c.connect) {
                stack.discovery().ProhledatButtonClick();
                ASSERT_TRUE(stack.isOpen());
            }
            if (c.unplug)
                device.unplug();
            prompter.clear();
        }
        EXPECT_EQ(events, c.events);
        EXPECT_TRUE(prompter.records.empty());
        EXPECT_FALSE(fresh.portState(0).open);
    }
}

// The first configurator in the list, opened with its port profile and asked nothing:
// other devices and descriptions that cannot be read are passed over without a box.
TEST_F(LinkStackTest, OpenFirstConfiguratorOpensItAndSendsNothing)
{
    struct Case {
        const char* name;
        std::vector<sim::SimModel> devices;
        int unreadable; // slot whose description fails, -1 none
        OpenResult result;
        int openSlot; // -1 none
    } cases[] = {
        {"reader before v1", {sim::SimModel::RfidReader, sim::SimModel::ConfiguratorV1}, -1, OpenResult::Opened, 1},
        {"unreadable first", {sim::SimModel::ConfiguratorV2, sim::SimModel::ConfiguratorV2}, 0, OpenResult::Opened, 1},
        {"reader only", {sim::SimModel::RfidReader}, -1, OpenResult::NotFound, -1},
        {"nothing plugged in", {}, -1, OpenResult::NotFound, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimulatedDriver fresh{clock};
        for (auto model : c.devices)
            fresh.addDevice(model);
        if (c.unreadable >= 0)
            fresh.setDescriptionFails(static_cast<std::size_t>(c.unreadable), true);
        prompter.clear();
        link::LinkStack stack(std::make_unique<ForwardingDriver>(fresh), link::LinkSeams{prompter, clock});
        EXPECT_EQ(stack.openFirstConfigurator(), c.result);
        EXPECT_EQ(stack.isOpen(), c.openSlot >= 0);
        for (std::size_t slot = 0; slot < c.devices.size(); ++slot) {
            const bool opened = static_cast<int>(slot) == c.openSlot;
            EXPECT_EQ(fresh.portState(slot).open, opened) << slot;
            if (opened) {
                EXPECT_EQ(fresh.portState(slot).baud, 57600u);
            }
            EXPECT_TRUE(fresh.device(slot).hostPackets().empty()) << slot;
        }
        EXPECT_TRUE(prompter.records.empty());
    }

    // A listing that fails is a failure, said as the driver says it.
    sim::SimulatedDriver failing{clock};
    failing.addDevice();
    failing.failNextCall("listDeviceCount", 4);
    link::LinkStack stack(std::make_unique<ForwardingDriver>(failing), link::LinkSeams{prompter, clock});
    EXPECT_EQ(stack.openFirstConfigurator(), OpenResult::Failed);
    EXPECT_FALSE(stack.isOpen());
    EXPECT_EQ(prompter.records.size(), 1u);
}

// The loop, discovery and settings of a stack work over the seams it was given: a
// configurator lost while receiving is found again through them, the given view shows
// it and the given log says it is back.
TEST_F(LinkStackTest, ReconnectRunsThroughTheGivenSeams)
{
    auto& device = sim.addDevice();
    auto stack = makeStack();
    stack->loop().setReconnect(true);
    stack->loop().PrijimatButtonClick();
    ASSERT_TRUE(timer.enabled());
    ASSERT_EQ(view.firmwareLabel, "Firmware: 13.4.2021");

    device.unplug();
    runTicks(*stack, 4);
    EXPECT_FALSE(stack->isOpen());
    EXPECT_TRUE(stack->loop().lost());
    EXPECT_EQ(view.firmwareLabel, "Konfigurátor");

    device.replug();
    log.lines.clear();
    runTicks(*stack, 25);
    EXPECT_TRUE(stack->isOpen());
    EXPECT_FALSE(stack->loop().lost());
    EXPECT_EQ(view.firmwareLabel, "Firmware: 13.4.2021");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind(link::status::kConnectionBack, 0), 0u) << log.lines[0];

    // Receiving stopped by its owner, the stack closes the device on the way out.
    stack->loop().ZastavitButtonClick();
    events.clear();
    stack.reset();
    EXPECT_EQ(events, (Lines{"close", "driver gone"}));
}

} // namespace
} // namespace lumo::test
