#pragma once
#include "sim/VirtualBusDevice.h"

#include <cstdint>
#include <string>

namespace lumo::test {

// A bus device that talks without pause from startMs to endMs: a Byte message (ten
// bytes) every periodUs, counting them.
class Babbler final : public sim::VirtualBusDevice {
public:
    Babbler(std::int64_t startMs, std::int64_t endMs, std::int64_t periodUs = 2000)
        : m_nextUs(startMs * 1000), m_endMs(endMs), m_periodUs(periodUs)
    {
    }
    std::uint8_t address() const override { return 0x50; }
    std::string name() const override { return "babbler"; }
    void tick(std::int64_t nowMs, sim::BusPort& bus) override
    {
        while (m_nextUs / 1000 <= nowMs && m_nextUs / 1000 < m_endMs) {
            const auto n = static_cast<std::uint8_t>(sent);
            bus.transmit(sim::buildBusMessage(3, 0x30, 0x50, n, {1, n, 0}), m_nextUs / 1000);
            m_nextUs += m_periodUs;
            ++sent;
        }
    }
    void receive(const sim::Bytes&, std::int64_t, sim::BusPort&) override {}

    long sent = 0;

private:
    std::int64_t m_nextUs;
    std::int64_t m_endMs;
    std::int64_t m_periodUs;
};

} // namespace lumo::test
