#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lumo::sim {

using Bytes = std::vector<std::uint8_t>;

// A complete bus message: kind, Komu, Odkud, Delka (computed), UID, the parameters and
// the check sum.
Bytes buildBusMessage(std::uint8_t kind, std::uint8_t komu, std::uint8_t odkud, std::uint8_t uid,
                      const Bytes& params);
// True when the bytes are one whole message: 6..255 bytes, Delka = size, check sum right.
bool isValidBusMessage(const Bytes& message);

// Where a virtual device puts its messages: they appear on the bus at atMs (the clock's
// tickMs), are seen by every other device and forwarded by the configurator.
class BusPort {
public:
    virtual ~BusPort() = default;
    virtual void transmit(Bytes message, std::int64_t atMs) = 0;
};

// A device on the simulated bus.
class VirtualBusDevice {
public:
    virtual ~VirtualBusDevice() = default;
    virtual std::uint8_t address() const = 0;
    virtual std::string name() const = 0;
    // Called whenever simulated time moves on (nowMs on the shared clock); periodic
    // traffic goes out from here.
    virtual void tick(std::int64_t nowMs, BusPort& bus) = 0;
    // A valid message appeared on the bus (from the host or from another device).
    virtual void receive(const Bytes& message, std::int64_t nowMs, BusPort& bus) = 0;
};

} // namespace lumo::sim
