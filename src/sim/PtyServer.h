#pragma once
#include "sim/SimulatedConfigurator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::sim {

// A simulated configurator behind a pseudo-terminal: the host opens the slave path as a
// serial port. The server keeps a slave descriptor of its own open (in raw mode), so a
// host that closes and reopens the port finds it as it left it.
class PtyServer {
public:
    explicit PtyServer(SimulatedConfigurator& device);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Creates the pseudo-terminal; false with error set when it cannot.
    bool open(std::string& error);
    const std::string& slavePath() const { return m_slavePath; }
    // One round: waits at most timeoutMs for bytes from the host, hands them to the
    // configurator, then writes what the configurator has for the host.
    void pump(int timeoutMs);
    // Closes the master side: the host sees a hang-up.
    void hangUp();

private:
    SimulatedConfigurator& m_device;
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::vector<std::uint8_t> m_pendingOut; // for the host, not yet taken by the terminal
};

} // namespace lumo::sim
