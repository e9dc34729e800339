#pragma once
#include "base/Clock.h"
#include "link/FtDriver.h"

#include <memory>
#include <string>
#include <vector>

namespace lumo::sim {
class SimulatedConfigurator;
}

namespace lumo::backend {


// What the command line says about the device backend (both executables).
struct BackendOptions {
    bool simulate = false;           // --simulate
    std::vector<std::string> ports;  // --port PATH[=Description], repeatable
    std::string sysfsRoot = "/sys";
    std::string devRoot = "/dev";
    std::vector<std::string> d2xxLibraries; // empty: DefaultD2xxLibraryNames()
};

struct DriverBackend {
    std::unique_ptr<link::FtDriver> driver;
    // "simulated", "tty", "tty+d2xx"; on Windows "d2xx", "tty+d2xx", "tty" or "none".
    std::string name;
    // One line for the user when the vendor library could not be loaded (empty when it
    // was, or when it was not tried). Give it once.
    std::string notice;
    // The built-in configurator behind the simulated driver (owned by the driver);
    // null for the other backends.
    sim::SimulatedConfigurator* simulator = nullptr;
};

// --simulate: the simulated driver with one "Lumo configurator v2", its virtual bus
// devices live on the clock. Otherwise: the kernel tty devices plus the --port paths
// (on Windows the --port COM ports only), and the vendor library when it loads. The
// clock must outlive the backend.
DriverBackend selectDriverBackend(const BackendOptions& options, base::Clock& clock);

} // namespace lumo::backend
