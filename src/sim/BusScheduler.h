#pragma once
#include "sim/VirtualBusDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lumo::sim {

// The simulated bus: its virtual devices and the messages due on it, in time order.
// Every message on the bus is heard by every device but its sender (when it is a whole
// message) and by the configurator, except the ones the configurator sent itself.
class BusScheduler final : public BusPort {
public:
    // What the configurator hears: a message at its bus time in ms.
    using Listener = std::function<void(const Bytes& message, std::int64_t atMs)>;

    VirtualBusDevice& addDevice(std::unique_ptr<VirtualBusDevice> device);
    const std::vector<std::unique_ptr<VirtualBusDevice>>& devices() const { return m_devices; }

    // A device's message (or one heard on the bus) at atMs.
    void transmit(Bytes message, std::int64_t atMs) override;
    // The configurator's own message at atMs: the devices hear it, the configurator not.
    void sendFromHost(Bytes message, std::int64_t atMs);

    // Brings the bus up to nowMs: the devices tick, and each message due is delivered.
    void run(std::int64_t nowMs, const Listener& configurator);

private:
    struct Event {
        Bytes message;
        std::int64_t atMs;
        bool fromHost;
    };
    void schedule(Event event);

    std::vector<Event> m_events; // by time; equal times in the order scheduled
    std::vector<std::unique_ptr<VirtualBusDevice>> m_devices;
};

} // namespace lumo::sim
