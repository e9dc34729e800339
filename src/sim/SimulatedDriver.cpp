/*
 * Presents simulated configurators through the driver interface as a vector of slots, each holding
 * a device pointer, its location, listing details and the port settings the host last applied.
 * Listing calls count only slots whose device is present, so a list index can differ from a slot
 * index. Opening by location marks the slot open, bumps its generation and remembers the device's
 * plug epoch, and every later handle call goes through resolve. Most calls first record themselves
 * (while recording is on) and then consume any queued injected failure of their name before they
 * touch a slot.
 */
#include "sim/SimulatedDriver.h"

#include <algorithm>
#include <cstring>

namespace lumo::sim {

using link::FtHandle;
using link::FtStatus;

namespace {
// Handle layout: bits 0..7 slot + 1, bits 8.. the slot's open generation.
constexpr FtHandle kSlotMask = 0xFF;

// The clock's high-resolution counter in microseconds (0 when it cannot be read).
std::int64_t counterUs(base::Clock& clock)
{
    std::int64_t count = 0;
    // A counter that cannot be read yields 0; the read loop below still ends because it charges at
    // least the planned step.
    if (!clock.queryCounter(count))
        return 0;
    const std::int64_t freq = clock.counterFrequency();
    // Counts at 1 MHz are already microseconds; other rates are scaled, e.g. 5,000,000 counts at
    // 10,000,000 Hz give 500,000 µs.
    return freq == 1'000'000 ? count : static_cast<std::int64_t>(static_cast<double>(count) * 1e6 / static_cast<double>(freq));
}
} // namespace

SimulatedDriver::SimulatedDriver(base::Clock& clock) : m_clock(clock) {}

SimulatedDriver::~SimulatedDriver() = default;

SimulatedConfigurator& SimulatedDriver::addDevice(SimModel model, std::uint32_t location)
{
    auto owned = std::make_unique<SimulatedConfigurator>(m_clock, model);
    SimulatedConfigurator& device = *owned;
    // attach appends the new slot, so the owner is moved into back() afterwards; the returned
    // reference stays valid when m_slots grows because the device lives on the heap.
    attach(device, location);
    m_slots.back().owned = std::move(owned);
    return device;
}

void SimulatedDriver::attach(SimulatedConfigurator& device, std::uint32_t location)
{
    Slot slot;
    slot.device = &device;
    // Default locations step by 0x10 per existing slot, e.g. with two slots already added the
    // third gets 0x1031; an explicit location is taken as given and duplicates are not checked.
    slot.location = location != 0 ? location : static_cast<std::uint32_t>(0x1011 + 0x10 * m_slots.size());
    m_slots.push_back(std::move(slot));
}

// Failures queue in order; several for one name are used one per call, oldest first.
void SimulatedDriver::failNextCall(const std::string& name, FtStatus status) { m_failures.push_back({name, status}); }

bool SimulatedDriver::injected(const std::string& name, FtStatus& status)
{
    // Only the first failure with a matching name is returned and removed.
    auto it = std::find_if(m_failures.begin(), m_failures.end(), [&](const Failure& f) { return f.name == name; });
    if (it == m_failures.end())
        return false;
    status = it->status;
    m_failures.erase(it);
    return true;
}

std::vector<std::size_t> SimulatedDriver::listed() const
{
    std::vector<std::size_t> out;
    // Example: slots 0, 1, 2 with slot 1 unplugged give [0, 2], so list index 1 means slot 2.
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].device->present())
            out.push_back(i);
    return out;
}

FtStatus SimulatedDriver::resolve(FtHandle handle, Slot*& slot)
{
    const std::size_t index = static_cast<std::size_t>(handle & kSlotMask);
    // The low byte holds slot + 1, so 0 never names a slot; a number past the end is rejected
    // before indexing.
    if (index == 0 || index > m_slots.size())
        return link::ftInvalidHandle;
    Slot& s = m_slots[index - 1];
    // A closed port or an older generation (a handle from an earlier open) is reported as an
    // invalid handle before the device is looked at.
    if (!s.port.open || (handle >> 8) != s.generation)
        return link::ftInvalidHandle;
    // The port is still marked open here, but the device is absent or its plug epoch changed since
    // the open, i.e. it was pulled and maybe put back.
    if (!s.device->present() || s.device->plugEpoch() != s.epochAtOpen)
        return link::ftIoError;
    slot = &s;
    return link::ftOk;
}

FtStatus SimulatedDriver::listDeviceCount(std::uint32_t& count)
{
    record("listDeviceCount");
    FtStatus s;
    if (injected("listDeviceCount", s))
        return s;
    count = static_cast<std::uint32_t>(listed().size());
    return link::ftOk;
}

FtStatus SimulatedDriver::listDescription(std::uint32_t index, char* buffer)
{
    record("listDescription " + std::to_string(index));
    FtStatus s;
    if (injected("listDescription", s))
        return s;
    const auto list = listed();
    if (index >= list.size())
        return link::ftDeviceNotFound;
    const Slot& slot = m_slots[list[index]];
    // Checked only after the index is found in the present list, so an out-of-range index still
    // reports not found.
    if (slot.descriptionFails)
        return link::ftIoError;
    // Like the real driver, a description that fills the buffer comes without its zero.
    const std::string& text = slot.device->description();
    const std::size_t n = std::min(text.size(), link::kDescriptionBufferSize);
    std::memcpy(buffer, text.data(), n);
    // With text of kDescriptionBufferSize bytes or more, the buffer holds exactly that many bytes
    // and no terminator.
    if (n < link::kDescriptionBufferSize)
        buffer[n] = '\0';
    return link::ftOk;
}

FtStatus SimulatedDriver::listLocation(std::uint32_t index, std::uint32_t& location)
{
    record("listLocation " + std::to_string(index));
    FtStatus s;
    if (injected("listLocation", s))
        return s;
    const auto list = listed();
    if (index >= list.size())
        return link::ftDeviceNotFound;
    location = m_slots[list[index]].location;
    return link::ftOk;
}

link::PortInfo SimulatedDriver::listPortInfo(std::uint32_t index)
{
    const auto list = listed();
    // No status here: an out-of-range index gives a default PortInfo, and no injected failure
    // applies.
    if (index >= list.size())
        return {};
    const Slot& slot = m_slots[list[index]];
    return {slot.path, slot.serial, false};
}

FtStatus SimulatedDriver::openByLocation(std::uint32_t location, FtHandle& handle)
{
    record("open " + std::to_string(location));
    FtStatus s;
    if (injected("open", s))
        return s;
    // The first present slot with this location is opened; absent devices at the same location are
    // skipped.
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        Slot& slot = m_slots[i];
        if (slot.location != location || !slot.device->present())
            continue;
        // An open port whose device has since been replugged is not in use any more, so the stale
        // open is replaced below and its handle dies with the generation bump.
        if (slot.port.open && slot.device->plugEpoch() == slot.epochAtOpen)
            return link::ftDeviceNotOpened; // already in use
        // Resetting the whole state keeps no settings from an earlier open; latencyMs is back to
        // -1.
        slot.port = PortState{};
        slot.port.open = true;
        ++slot.generation;
        slot.epochAtOpen = slot.device->plugEpoch();
        // Example: slot index 2 opened for the third time has generation 3, giving handle 0x303.
        handle = (static_cast<FtHandle>(slot.generation) << 8) | (i + 1);
        return link::ftOk;
    }
    return link::ftDeviceNotFound;
}

FtStatus SimulatedDriver::close(FtHandle handle)
{
    record("close");
    FtStatus s;
    if (injected("close", s))
        return s;
    Slot* slot = nullptr;
    s = resolve(handle, slot);
    // ftIoError means resolve found the index in range, the port open and the generation matching,
    // so this indexing is in bounds.
    if (s == link::ftIoError) {
        // Closing a device that was pulled out releases the handle all the same.
        m_slots[(handle & kSlotMask) - 1].port.open = false;
        return link::ftOk;
    }
    if (s != link::ftOk)
        return s;
    slot->port.open = false;
    return link::ftOk;
}

FtStatus SimulatedDriver::read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& bytesRead)
{
    record("read " + std::to_string(count));
    FtStatus s;
    if (injected("read", s))
        return s;
    Slot* slot = nullptr;
    if ((s = resolve(handle, slot)) != link::ftOk)
        return s;
    SimulatedConfigurator& d = *slot->device;
    // As the driver does: back as soon as count bytes are there, or when the time-out is up.
    std::int64_t leftUs = static_cast<std::int64_t>(slot->port.readTimeoutMs) * 1000;
    while (leftUs > 0 && d.hostAvailable() < count) {
        const std::int64_t due = d.hostReadableInUs(count);
        // The step is the device's estimate of when count bytes are readable, or 1 ms when it
        // gives none, never more than the time left.
        const std::int64_t stepUs = std::min(leftUs, due > 0 ? due : 1000);
        const std::int64_t before = counterUs(m_clock);
        m_clock.sleepUs(stepUs);
        // Charging the larger of the planned and measured step ends the loop even when time does
        // not visibly pass; e.g. 50 ms time-out, estimate 20,000 µs: sleep 20 ms, 30,000 µs left.
        leftUs -= std::max(stepUs, counterUs(m_clock) - before);
    }
    // Success is returned even when fewer than count bytes arrived; the caller must check
    // bytesRead.
    bytesRead = static_cast<std::uint32_t>(d.hostRead(buffer, count));
    return link::ftOk;
}

FtStatus SimulatedDriver::write(FtHandle handle, const std::uint8_t* buffer, std::uint32_t count,
                                std::uint32_t& bytesWritten)
{
    record("write " + std::to_string(count));
    FtStatus s;
    if (injected("write", s))
        return s;
    Slot* slot = nullptr;
    if ((s = resolve(handle, slot)) != link::ftOk)
        return s;
    // The whole buffer is handed to the device at once, so the full count is always reported
    // written.
    slot->device->hostWrite(buffer, count);
    bytesWritten = count;
    return link::ftOk;
}

FtStatus SimulatedDriver::setBaudRate(FtHandle handle, std::uint32_t baud)
{
    record("setBaudRate " + std::to_string(baud));
    FtStatus s;
    if (injected("setBaudRate", s))
        return s;
    Slot* slot = nullptr;
    if ((s = resolve(handle, slot)) != link::ftOk)
        return s;
    // The handle is checked first, so a bad handle wins over a zero baud rate.
    if (baud == 0)
        return link::ftInvalidBaudRate;
    slot->port.baud = baud;
    return link::ftOk;
}

FtStatus SimulatedDriver::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                                 std::uint8_t parity)
{
    record("setDataCharacteristics " + std::to_string(wordLength) + " " + std::to_string(stopBits) + " " +
           std::to_string(parity));
    FtStatus s;
    if (injected("setDataCharacteristics", s))
        return s;
    Slot* slot = nullptr;
    if ((s = resolve(handle, slot)) != link::ftOk)
        return s;
    slot->port.wordLength = wordLength;
    slot->port.stopBits = stopBits;
    slot->port.parity = parity;
    return link::ftOk;
}

FtStatus SimulatedDriver::setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff)
{
    record("setFlowControl " + std::to_string(flow) + " " + std::to_string(xon) + " " + std::to_string(xoff));
    FtStatus s;
    if (injected("setFlowControl", s))
        return s;
    Slot* slot = nullptr;
    if ((s = resolve(handle, slot)) != link::ftOk)
        return s;
    slot->port.flow = flow;
    slot->port.xon = xon;
    slot->port.xoff = xoff;
    return link::ftOk;
}

FtStatus SimulatedDriver::purge(FtHandle handle, std::uint32_t mask)
{
    record("purge " + std::to_string(mask));
    FtStatus s;
    if (injected("purge", s))
        return s;
    Slot* slot = nullptr;
    if ((s = resolve(handle, slot)) != link::ftOk)
        return s;
    if (mask & link::kPurgeRx)
        slot->device->purgeToHost();
    if (mask & link::kPurgeTx)
        slot->device->purgeFromHost();
    return link::ftOk;
}

FtStatus SimulatedDriver::setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    record("setTimeouts " + std::to_string(readMs) + " " + std::to_string(writeMs));
    FtStatus s;
    if (injected("setTimeouts", s))
        return s;
    Slot* slot = nullptr;
    if ((s = resolve(handle, slot)) != link::ftOk)
        return s;
    slot->port.readTimeoutMs = readMs;
    slot->port.writeTimeoutMs = writeMs;
    return link::ftOk;
}

FtStatus SimulatedDriver::getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                                    std::uint32_t& eventStatus)
{
    FtStatus s;
    if (injected("getStatus", s))
        return s;
    Slot* slot = nullptr;
    if ((s = resolve(handle, slot)) != link::ftOk)
        return s;
    rxQueue = static_cast<std::uint32_t>(slot->device->hostAvailable());
    txQueue = static_cast<std::uint32_t>(slot->device->hostTxPending());
    // No events are simulated; this is always 0.
    eventStatus = 0;
    return link::ftOk;
}

FtStatus SimulatedDriver::setLatencyTimer(FtHandle handle, std::uint8_t ms)
{
    record("setLatencyTimer " + std::to_string(ms));
    FtStatus s;
    if (injected("setLatencyTimer", s))
        return s;
    Slot* slot = nullptr;
    if ((s = resolve(handle, slot)) != link::ftOk)
        return s;
    slot->port.latencyMs = ms;
    return link::ftOk;
}

} // namespace lumo::sim
