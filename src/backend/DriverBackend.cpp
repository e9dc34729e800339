#include "backend/DriverBackend.h"

#include "link/CompositeDriver.h"
#include "link/D2xxDriver.h"
#include "link/TtyDriver.h"
#include "sim/SimulatedDriver.h"

namespace lumo::backend {

using namespace link;

DriverBackend selectDriverBackend(const BackendOptions& options, base::Clock& clock)
{
    DriverBackend backend;
    if (options.simulate) {
        auto driver = std::make_unique<sim::SimulatedDriver>(clock);
        driver->setRecording(false);
        sim::SimulatedConfigurator& device = driver->addDevice(sim::SimModel::ConfiguratorV2);
        device.setRecording(false);
        device.setTimeReports(true);
        // In real time the program's ping and wake-up word may be a scheduler's slice
        // apart; the bootloader listens long enough for that.
        device.setBootWindowMs(20);
        // Its application takes a real one's time to start after a firmware update.
        device.setRestartMs(150);
        device.addStandardDevices();
        backend.simulator = &device;
        backend.driver = std::move(driver);
        backend.name = "simulated";
        return backend;
    }

    auto composite = std::make_unique<CompositeDriver>();
    std::string what;
#ifdef _WIN32
    // Windows has no listing of USB serial ports to read: the configurator comes through
    // the library, and COM ports only when named by --port.
    if (!options.ports.empty()) {
        composite->add(std::make_unique<TtyDriver>("", PortsFromOptions(options.ports, ""), options.devRoot));
        what = "tty";
    }
#else
    composite->add(std::make_unique<TtyDriver>(options.sysfsRoot, PortsFromOptions(options.ports, options.sysfsRoot),
                                               options.devRoot));
    what = "tty";
#endif
    std::string error;
    auto d2xx = D2xxDriver::load(options.d2xxLibraries.empty() ? DefaultD2xxLibraryNames() : options.d2xxLibraries,
                                 error);
    if (d2xx) {
        composite->add(std::move(d2xx));
        what += what.empty() ? "d2xx" : "+d2xx";
    } else {
        backend.notice = "USB driver library not loaded (" + error + ")";
#ifndef _WIN32
        backend.notice += "; using the kernel's serial devices";
#endif
    }
    backend.name = what.empty() ? "none" : what;
    backend.driver = std::move(composite);
    return backend;
}

} // namespace lumo::backend
