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

    // The cable pulled: the device vanishes and the pseudo-terminal with it (the host
    // sees a hang-up, and the slave path goes away once the host closes it).
    void unplug();
    // Plugged back: a new pseudo-terminal (a new slave path, as a USB socket gives a new
    // ttyUSB number) and the device in its power-on state. False with error set when
    // the terminal cannot be made.
    bool replug(std::string& error);
    bool plugged() const { return m_master >= 0; }

private:
    SimulatedConfigurator& m_device;
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::vector<std::uint8_t> m_pendingOut; // for the host, not yet taken by the terminal
};

} // namespace lumo::sim
