#pragma once
#include "link/FtDriver.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace lumo::link {

// Several drivers as one device list: the indices of the first driver, then those of the
// next, and so on. Opening by location asks each driver in turn until one does not
// answer "device not found". Handles are the composite's own.
class CompositeDriver final : public FtDriver {
public:
    void add(std::unique_ptr<FtDriver> driver);
    std::size_t size() const { return m_drivers.size(); }

    FtStatus listDeviceCount(std::uint32_t& count) override;
    FtStatus listDescription(std::uint32_t index, char* buffer) override;
    FtStatus listLocation(std::uint32_t index, std::uint32_t& location) override;
    PortInfo listPortInfo(std::uint32_t index) override;
    FtStatus openByLocation(std::uint32_t location, FtHandle& handle) override;
    FtStatus close(FtHandle handle) override;
    FtStatus read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& bytesRead) override;
    FtStatus write(FtHandle handle, const std::uint8_t* buffer, std::uint32_t count,
                   std::uint32_t& bytesWritten) override;
    FtStatus setBaudRate(FtHandle handle, std::uint32_t baud) override;
    FtStatus setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                    std::uint8_t parity) override;
    FtStatus setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff) override;
    FtStatus purge(FtHandle handle, std::uint32_t mask) override;
    FtStatus setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    FtStatus getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                       std::uint32_t& eventStatus) override;
    FtStatus setLatencyTimer(FtHandle handle, std::uint8_t ms) override;
    // The account of the driver that took the last call.
    std::string lastErrorDetail() const override;

private:
    // Driver and its own index for a composite index; null when out of range.
    FtDriver* locate(std::uint32_t index, std::uint32_t& inner);
    std::pair<FtDriver*, FtHandle> inner(FtHandle handle);

    std::vector<std::unique_ptr<FtDriver>> m_drivers;
    std::vector<std::uint32_t> m_counts; // per driver, from the last listDeviceCount
    std::map<FtHandle, std::pair<FtDriver*, FtHandle>> m_handles;
    FtHandle m_nextHandle = 1;
    FtDriver* m_last = nullptr;
};

} // namespace lumo::link
