/*
 * Keeps the simulated bus's devices and a time-ordered queue of messages, and delivers each due
 * message as run brings the clock forward.
 */
#include "sim/BusScheduler.h"

#include "bus/BusMessage.h"

#include <algorithm>

namespace lumo::sim {

VirtualBusDevice& BusScheduler::addDevice(std::unique_ptr<VirtualBusDevice> device)
{
    m_devices.push_back(std::move(device));
    return *m_devices.back();
}

void BusScheduler::schedule(Event event)
{
    // upper_bound puts the new event after any with the same time, so equal times keep their
    // scheduling order.
    auto at = std::upper_bound(m_events.begin(), m_events.end(), event.atMs,
                               [](std::int64_t t, const Event& e) { return t < e.atMs; });
    m_events.insert(at, std::move(event));
}

void BusScheduler::transmit(Bytes message, std::int64_t atMs) { schedule(Event{std::move(message), atMs, false}); }

void BusScheduler::sendFromHost(Bytes message, std::int64_t atMs) { schedule(Event{std::move(message), atMs, true}); }

void BusScheduler::run(std::int64_t nowMs, const Listener& configurator)
{
    // Bounded, so that a pair of devices answering each other forever cannot hang a call.
    for (int round = 0; round < 10'000; ++round) {
        // The devices tick every round, so messages scheduled in answer can come due within the
        // same call.
        for (auto& d : m_devices)
            d->tick(nowMs, *this);
        if (m_events.empty() || m_events.front().atMs > nowMs)
            return;
        Event event = std::move(m_events.front());
        m_events.erase(m_events.begin());
        // Only a valid message reaches the devices, never the one whose address equals its
        // posOdkud byte; the configurator also hears invalid ones.
        if (isValidBusMessage(event.message)) {
            for (auto& d : m_devices)
                if (d->address() != event.message[bus::posOdkud])
                    d->receive(event.message, event.atMs, *this);
        }
        if (!event.fromHost)
            configurator(event.message, event.atMs);
    }
}

} // namespace lumo::sim
