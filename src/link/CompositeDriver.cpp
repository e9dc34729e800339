/*
 * Merges several drivers into one device list and one handle space. listDeviceCount stores each
 * driver's count in m_counts, and locate walks those counts to turn a composite index into a
 * driver and its own index, so the index-based listing calls depend on the counts from the last
 * listDeviceCount. openByLocation tries the drivers in order, and on success it issues a composite
 * handle that m_handles maps to the driver and that driver's handle. Every later handle call
 * resolves through inner. m_last records which driver took the last call, and lastErrorDetail
 * reads from it.
 */
#include "link/CompositeDriver.h"

namespace lumo::link {

void CompositeDriver::add(std::unique_ptr<FtDriver> driver)
{
    m_drivers.push_back(std::move(driver));
    // A new driver counts zero devices, so its indices cannot be reached until the next
    // listDeviceCount.
    m_counts.push_back(0);
}

FtStatus CompositeDriver::listDeviceCount(std::uint32_t& count)
{
    // The count comes from every driver, not one, so after a count lastErrorDetail is empty.
    m_last = nullptr;
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < m_drivers.size(); ++i) {
        std::uint32_t n = 0;
        // A driver that cannot list contributes nothing; the others still count.
        m_counts[i] = m_drivers[i]->listDeviceCount(n) == ftOk ? n : 0;
        total += m_counts[i];
    }
    count = total;
    return ftOk;
}

FtDriver* CompositeDriver::locate(std::uint32_t index, std::uint32_t& inner)
{
    m_last = nullptr;
    for (std::size_t i = 0; i < m_drivers.size(); ++i) {
        // Counts {2, 3} with index 3: 3 < 2 fails, so index becomes 1, and 1 < 3 picks the second
        // driver with inner 1. Index 5 runs past both and gives null.
        if (index < m_counts[i]) {
            inner = index;
            m_last = m_drivers[i].get();
            return m_last;
        }
        index -= m_counts[i];
    }
    // This also happens when the counts are stale or have never been taken; m_last stays null.
    return nullptr;
}

FtStatus CompositeDriver::listDescription(std::uint32_t index, char* buffer)
{
    std::uint32_t inner = 0;
    FtDriver* d = locate(index, inner);
    return d ? d->listDescription(inner, buffer) : ftDeviceNotFound;
}

FtStatus CompositeDriver::listLocation(std::uint32_t index, std::uint32_t& location)
{
    std::uint32_t inner = 0;
    FtDriver* d = locate(index, inner);
    return d ? d->listLocation(inner, location) : ftDeviceNotFound;
}

PortInfo CompositeDriver::listPortInfo(std::uint32_t index)
{
    std::uint32_t inner = 0;
    FtDriver* d = locate(index, inner);
    return d ? d->listPortInfo(inner) : PortInfo{};
}

FtStatus CompositeDriver::openByLocation(std::uint32_t location, FtHandle& handle)
{
    FtStatus last = ftDeviceNotFound;
    m_last = nullptr;
    for (auto& d : m_drivers) {
        FtHandle h = 0;
        m_last = d.get();
        last = d->openByLocation(location, h);
        // Only "device not found" moves on to the next driver. Any other failure ends the search
        // and is returned, with m_last on that driver so its detail gets reported. With no
        // drivers, the result is ftDeviceNotFound.
        if (last == ftDeviceNotFound)
            continue;
        if (last == ftOk) {
            // Handles start at 1 and are never reused, so 0 never names an open device.
            handle = m_nextHandle++;
            m_handles[handle] = {d.get(), h};
        }
        return last;
    }
    return last;
}

std::pair<FtDriver*, FtHandle> CompositeDriver::inner(FtHandle handle)
{
    auto it = m_handles.find(handle);
    // An unknown handle gives a null driver, and the callers turn that into ftInvalidHandle.
    const auto found = it == m_handles.end() ? std::pair<FtDriver*, FtHandle>{nullptr, 0} : it->second;
    m_last = found.first;
    return found;
}

FtStatus CompositeDriver::close(FtHandle handle)
{
    auto [d, h] = inner(handle);
    if (!d)
        return ftInvalidHandle;
    // The mapping goes before the inner close, so the handle is dropped even when that close
    // fails.
    m_handles.erase(handle);
    return d->close(h);
}

FtStatus CompositeDriver::read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& bytesRead)
{
    auto [d, h] = inner(handle);
    return d ? d->read(h, buffer, count, bytesRead) : ftInvalidHandle;
}

FtStatus CompositeDriver::write(FtHandle handle, const std::uint8_t* buffer, std::uint32_t count,
                                std::uint32_t& bytesWritten)
{
    auto [d, h] = inner(handle);
    return d ? d->write(h, buffer, count, bytesWritten) : ftInvalidHandle;
}

FtStatus CompositeDriver::setBaudRate(FtHandle handle, std::uint32_t baud)
{
    auto [d, h] = inner(handle);
    return d ? d->setBaudRate(h, baud) : ftInvalidHandle;
}

FtStatus CompositeDriver::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                                 std::uint8_t parity)
{
    auto [d, h] = inner(handle);
    return d ? d->setDataCharacteristics(h, wordLength, stopBits, parity) : ftInvalidHandle;
}

FtStatus CompositeDriver::setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff)
{
    auto [d, h] = inner(handle);
    return d ? d->setFlowControl(h, flow, xon, xoff) : ftInvalidHandle;
}

FtStatus CompositeDriver::purge(FtHandle handle, std::uint32_t mask)
{
    auto [d, h] = inner(handle);
    return d ? d->purge(h, mask) : ftInvalidHandle;
}

FtStatus CompositeDriver::setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    auto [d, h] = inner(handle);
    return d ? d->setTimeouts(h, readMs, writeMs) : ftInvalidHandle;
}

FtStatus CompositeDriver::getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                                    std::uint32_t& eventStatus)
{
    auto [d, h] = inner(handle);
    return d ? d->getStatus(h, rxQueue, txQueue, eventStatus) : ftInvalidHandle;
}

FtStatus CompositeDriver::setLatencyTimer(FtHandle handle, std::uint8_t ms)
{
    auto [d, h] = inner(handle);
    return d ? d->setLatencyTimer(h, ms) : ftInvalidHandle;
}

// Empty when the last call reached no driver.
std::string CompositeDriver::lastErrorDetail() const { return m_last ? m_last->lastErrorDetail() : std::string(); }

} // namespace lumo::link
