// Request round trips of the host protocol: over the simulated driver (instant, and at
// the real line rate of 57 600 Bd) and over a pseudo-terminal with the tty backend.
#include "base/Clock.h"
#include "link/ConfiguratorLink.h"
#include "link/HostProtocol.h"
#include "link/TtyDriver.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedDriver.h"
#include "sim/VirtualBusDevice.h"
#include "support/QuietPrompter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

using namespace lumo;
using test::QuietPrompter;

// Enumerates devices, takes the location of device index 0, opens it by that location and applies
// the Configurator port profile. Each benchmark calls it once before its timed loop, so opening is
// not measured.
void openFirst(link::ConfiguratorLink& l)
{
    l.GetFTDeviceCount();
    l.GetFTDeviceLocation(0);
    l.Open_USB_Device_By_Device_Location(l.deviceLocation());
    l.applyPortProfile(link::PortProfile::Configurator);
}

// Firmware-date request and its answer (no sleeps in it, unlike Ping).
bool firmwareDate(link::ConfiguratorLink& l)
{
    // Each iteration sends one firmware-date request and waits up to 100 for the matching answer.
    // A false result makes the loop report "no answer".
    link::SendPacket(l, link::makePacket({link::pktFirmwareDate, 2}));
    link::PacketBuffer buffer{};
    return link::WaitForResponse(l, link::rspFirmwareDate, 100, buffer);
}

void BM_RequestSimulatedInstant(benchmark::State& state)
{
    // A VirtualClock makes this the instant case: only the code path is measured, with no real
    // waiting.
    base::VirtualClock clock;
    sim::SimulatedDriver driver(clock);
    // Recording is turned off on both driver and device so repeated iterations don't keep growing
    // a record.
    driver.setRecording(false);
    driver.addDevice().setRecording(false);
    QuietPrompter prompter;
    link::ConfiguratorLink l(driver, prompter, clock);
    openFirst(l);
    for (auto _ : state)
        if (!firmwareDate(l))
            state.SkipWithError("no answer");
}
BENCHMARK(BM_RequestSimulatedInstant);

void BM_RequestSimulatedLineRate(benchmark::State& state)
{
    // SystemClock together with a 57 600 Bd line rate makes each round trip take real transfer
    // time.
    base::SystemClock clock;
    sim::SimulatedDriver driver(clock);
    driver.setRecording(false);
    auto& device = driver.addDevice();
    device.setRecording(false);
    device.setLineRate(57600);
    QuietPrompter prompter;
    link::ConfiguratorLink l(driver, prompter, clock);
    openFirst(l);
    for (auto _ : state)
        if (!firmwareDate(l))
            state.SkipWithError("no answer");
}
// UseRealTime is needed because the time is spent waiting on the line, which CPU time would not
// show.
BENCHMARK(BM_RequestSimulatedLineRate)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RequestOverPty(benchmark::State& state)
{
    base::SystemClock clock;
    sim::SimulatedConfigurator device(clock);
    device.setRecording(false);
    sim::PtyServer server(device);
    std::string error;
    // If the pseudo-terminal cannot be opened, the benchmark is skipped with the server's error
    // and returns before the loop.
    if (!server.open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The serving thread pumps the server until stop is set. The flag is atomic because it is
    // written here and read on that thread.
    std::atomic<bool> stop{false};
    std::thread serving([&] {
        while (!stop)
            server.pump(1);
    });
    // The tty backend is given only the pty's slave path as its port list, so openFirst's device 0
    // is that port.
    link::TtyDriver driver("", link::PortsFromOptions({server.slavePath()}));
    QuietPrompter prompter;
    link::ConfiguratorLink l(driver, prompter, clock);
    openFirst(l);
    for (auto _ : state)
        if (!firmwareDate(l))
            state.SkipWithError("no answer");
    // Order matters here: the link is closed first, then the pump thread is stopped and joined.
    // The join must finish before server and device go out of scope, since the lambda holds them
    // by reference.
    link::CloseLink(l);
    stop = true;
    serving.join();
}
BENCHMARK(BM_RequestOverPty)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Draining a burst of bus traffic with PrectiPrikaz and polls, as the receive loop does.
void BM_DrainBusBurst(benchmark::State& state)
{
    base::VirtualClock clock;
    sim::SimulatedDriver driver(clock);
    driver.setRecording(false);
    auto& device = driver.addDevice();
    device.setRecording(false);
    QuietPrompter prompter;
    link::ConfiguratorLink l(driver, prompter, clock);
    openFirst(l);
    const auto message = sim::buildBusMessage(11, 0, 0x21, 0, {1, 0, 0, 0xAC, 0x41});
    // The burst size comes from Arg(100).
    const int burst = static_cast<int>(state.range(0));
    link::PacketBuffer buffer{};
    const std::uint8_t poll[] = {link::pktPoll, 2};
    for (auto _ : state) {
        for (int i = 0; i < burst; ++i)
            device.pushBusMessage(message);
        int got = 0;
        // PrectiPrikaz is called until it reports rspNothingMore. Each rspBusMessage counts one
        // received message, and -1 sends a poll. Any other code just repeats the call.
        for (;;) {
            const int code = link::PrectiPrikaz(l, buffer);
            if (code == link::rspBusMessage)
                ++got;
            else if (code == link::rspNothingMore)
                break;
            else if (code == -1)
                l.WriteBytes(poll, 2);
        }
        // Every pushed message must be drained in the same iteration; otherwise the run is marked
        // as lost messages.
        if (got != burst)
            state.SkipWithError("lost messages");
    }
    // Items are messages, so each iteration counts burst (100) items.
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_DrainBusBurst)->Arg(100);

} // namespace

BENCHMARK_MAIN();
