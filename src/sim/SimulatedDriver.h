#pragma once
#include "base/Clock.h"
#include "link/FtDriver.h"
#include "sim/SimulatedConfigurator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumo::sim {

// The driver seam over simulated configurators: each one is a device in the list, at
// its own location. Reads wait out the read time-out on the shared clock when fewer
// bytes are there than asked for. A device that vanished fails every call on its handle
// with status 4 and is no longer listed; a handle from before a replug stays dead.
class SimulatedDriver final : public link::FtDriver {
public:
    explicit SimulatedDriver(base::Clock& clock);
    ~SimulatedDriver() override;

    // A new configurator (owned), listed after the ones before it. location 0: 0x1011,
    // 0x1021, ... in order of adding.
    SimulatedConfigurator& addDevice(SimModel model = SimModel::ConfiguratorV2, std::uint32_t location = 0);
    // A configurator owned elsewhere.
    void attach(SimulatedConfigurator& device, std::uint32_t location = 0);
    std::size_t deviceSlots() const { return m_slots.size(); }
    SimulatedConfigurator& device(std::size_t slot) { return *m_slots.at(slot).device; }
    std::uint32_t location(std::size_t slot) const { return m_slots.at(slot).location; }
    // The USB serial number the listing gives for a slot (default none).
    void setSerialNumber(std::size_t slot, std::string serial) { m_slots.at(slot).serial = std::move(serial); }
    // The path the listing gives for a slot (default none), as a ttyUSB number.
    void setPortPath(std::size_t slot, std::string path) { m_slots.at(slot).path = std::move(path); }
    // The slot's device is in another USB socket from now on (best while it is unplugged).
    void setLocation(std::size_t slot, std::uint32_t location) { m_slots.at(slot).location = location; }
    // The description of this slot cannot be read (listing fails with status 4).
    void setDescriptionFails(std::size_t slot, bool fails) { m_slots.at(slot).descriptionFails = fails; }

    // What the host set on a slot's port (the last value of each).
    struct PortState {
        std::uint32_t baud = 0;
        std::uint8_t wordLength = 0, stopBits = 0, parity = 0;
        std::uint16_t flow = 0;
        std::uint8_t xon = 0, xoff = 0;
        int latencyMs = -1;           // -1: never set
        std::uint32_t readTimeoutMs = 0, writeTimeoutMs = 0;
        bool open = false;
    };
    const PortState& portState(std::size_t slot) const { return m_slots.at(slot).port; }

    // Every call made, in order: "listDeviceCount", "setBaudRate 57600", "purge 2", ...
    // (Status queries are not recorded: waits spin on them.)
    const std::vector<std::string>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    // Calls are recorded while on (default); a long-running program turns it off.
    void setRecording(bool on) { m_recording = on; }
    // The next call of this name ("write", "getStatus", ...) returns status instead.
    void failNextCall(const std::string& name, link::FtStatus status);

    link::FtStatus listDeviceCount(std::uint32_t& count) override;
    link::FtStatus listDescription(std::uint32_t index, char* buffer) override;
    link::FtStatus listLocation(std::uint32_t index, std::uint32_t& location) override;
    // The slot's serial number and path. Not recorded in calls().
    link::PortInfo listPortInfo(std::uint32_t index) override;
    link::FtStatus openByLocation(std::uint32_t location, link::FtHandle& handle) override;
    link::FtStatus close(link::FtHandle handle) override;
    link::FtStatus read(link::FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                        std::uint32_t& bytesRead) override;
    link::FtStatus write(link::FtHandle handle, const std::uint8_t* buffer, std::uint32_t count,
                         std::uint32_t& bytesWritten) override;
    link::FtStatus setBaudRate(link::FtHandle handle, std::uint32_t baud) override;
    link::FtStatus setDataCharacteristics(link::FtHandle handle, std::uint8_t wordLength,
                                          std::uint8_t stopBits, std::uint8_t parity) override;
    link::FtStatus setFlowControl(link::FtHandle handle, std::uint16_t flow, std::uint8_t xon,
                                  std::uint8_t xoff) override;
    link::FtStatus purge(link::FtHandle handle, std::uint32_t mask) override;
    link::FtStatus setTimeouts(link::FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    link::FtStatus getStatus(link::FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                             std::uint32_t& eventStatus) override;
    link::FtStatus setLatencyTimer(link::FtHandle handle, std::uint8_t ms) override;

private:
    struct Slot {
        SimulatedConfigurator* device = nullptr;
        std::unique_ptr<SimulatedConfigurator> owned;
        std::uint32_t location = 0;
        std::string serial;
        std::string path;
        bool descriptionFails = false;
        PortState port;
        std::uint32_t generation = 0; // bumped by each open; a handle carries it
        std::uint32_t epochAtOpen = 0;
    };
    struct Failure {
        std::string name;
        link::FtStatus status;
    };
    // The present slots in list order.
    std::vector<std::size_t> listed() const;
    // Slot of a handle; status 1 (unknown or closed) or 4 (device gone) otherwise.
    link::FtStatus resolve(link::FtHandle handle, Slot*& slot);
    bool injected(const std::string& name, link::FtStatus& status);
    void record(std::string call)
    {
        if (m_recording)
            m_calls.push_back(std::move(call));
    }

    base::Clock& m_clock;
    std::vector<Slot> m_slots;
    std::vector<std::string> m_calls;
    std::vector<Failure> m_failures;
    bool m_recording = true;
};

} // namespace lumo::sim
