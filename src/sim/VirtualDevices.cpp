#include "sim/VirtualDevices.h"

#include "link/DeviceConstants.h"

#include <algorithm>
#include <cstring>

namespace lumo::sim {

namespace {
// Kinds and configuration sub-commands as the devices' firmware knows them.
enum : std::uint8_t {
    kConfig = 1,
    kAccept = 2,
    kByte = 3,
    kConfigAnswer = 7,
    kWait = 10,
    kDouble = 11,
};
enum : std::uint8_t {
    cfgFailed = 0,
    cfgInitConfig = 1,
    cfgStopConfig = 2,
    cfgWriteEE = 3,
    cfgReadEE = 4,
    cfgOK = 7,
    cfgData = 8,
    cfgGetID = 9,
    cfgID = 10,
    cfgEraseFlash = 13,
    cfgGetVersion = 20,
    cfgVersion = 21,
    cfgPing = 48,
    cfgNotSupported = 255,
};

// The next time a periodic device speaks; after a long jump of the clock it picks up
// from the present instead of replaying everything it missed.
bool due(std::int64_t& nextMs, std::int64_t periodMs, std::int64_t nowMs, std::int64_t firstDelayMs,
         std::int64_t& atMs)
{
    if (nextMs < 0)
        nextMs = nowMs + firstDelayMs;
    if (nowMs < nextMs)
        return false;
    if (nowMs - nextMs > 3 * periodMs)
        nextMs = nowMs;
    atMs = nextMs;
    nextMs += periodMs;
    return true;
}
} // namespace

ThermostatDevice::ThermostatDevice(std::uint8_t address, std::int64_t periodMs, std::uint8_t target)
    : m_address(address), m_target(target), m_periodMs(std::max<std::int64_t>(periodMs, 1))
{
}

void ThermostatDevice::tick(std::int64_t nowMs, BusPort& bus)
{
    std::int64_t at = 0;
    while (due(m_nextMs, m_periodMs, nowMs, std::min<std::int64_t>(250, m_periodMs), at)) {
        // A slow triangle between 20.0 and 23.0 degrees, 0.25 a step.
        static constexpr int kSteps = 12;
        const int phase = m_step % (2 * kSteps);
        m_temperature = 20.0f + 0.25f * static_cast<float>(phase < kSteps ? phase : 2 * kSteps - phase);
        ++m_step;
        std::uint32_t bits;
        std::memcpy(&bits, &m_temperature, sizeof bits);
        // Value: IEEE single, low byte first.
        bus.transmit(BuildBusMessage(kDouble, m_target, m_address, 0,
                                     {1, static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                      static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)}),
                     at);
    }
}

void ThermostatDevice::receive(const Bytes&, std::int64_t, BusPort&) {}

RelayDevice::RelayDevice(std::uint8_t address, std::int64_t periodMs, std::uint8_t target)
    : m_address(address), m_target(target), m_periodMs(std::max<std::int64_t>(periodMs, 1))
{
}

void RelayDevice::tick(std::int64_t nowMs, BusPort& bus)
{
    std::int64_t at = 0;
    while (due(m_nextMs, m_periodMs, nowMs, std::min<std::int64_t>(700, m_periodMs), at)) {
        m_state ^= 1; // someone flips the wall switch now and then
        bus.transmit(BuildBusMessage(kByte, m_target, m_address, 0, {1, m_state}), at);
    }
}

void RelayDevice::receive(const Bytes& m, std::int64_t nowMs, BusPort& bus)
{
    if (m[0] != kByte || m[1] != m_address || m.size() < 8)
        return;
    m_state = m[6];
    // Accept: type = the accepted kind, value = the new state.
    bus.transmit(BuildBusMessage(kAccept, m[2], m_address, m[4], {kByte, m_state}), nowMs + 2);
    bus.transmit(BuildBusMessage(kByte, m_target, m_address, 0, {1, m_state}), nowMs + 5);
}

ConfigDevice::ConfigDevice(std::uint8_t address, std::uint16_t devType)
    : m_address(address), m_devType(devType), m_eeprom(1024)
{
    for (std::size_t i = 0; i < m_eeprom.size(); ++i)
        m_eeprom[i] = static_cast<std::uint8_t>(i * 7 + 3);
}

void ConfigDevice::tick(std::int64_t, BusPort&) {}

void ConfigDevice::receive(const Bytes& m, std::int64_t nowMs, BusPort& bus)
{
    if (m[0] != kConfig || m[1] != m_address || m.size() < 7)
        return;
    const std::uint8_t to = m[2];
    const std::uint8_t uid = m[4];
    // Parameters between the sub-command and the check sum.
    const Bytes p(m.begin() + 6, m.end() - 1);
    auto arg = [&p](std::size_t i) -> std::uint8_t { return i < p.size() ? p[i] : 0; };
    auto reply = [&](Bytes params, std::int64_t delayMs = kAnswerDelayMs) {
        bus.transmit(BuildBusMessage(kConfigAnswer, to, m_address, uid, params), nowMs + delayMs);
    };
    const std::uint8_t sub = m[5];
    switch (sub) {
    case cfgGetID:
        reply({cfgID, static_cast<std::uint8_t>(m_devType >> 8), static_cast<std::uint8_t>(m_devType)});
        break;
    case cfgReadEE: {
        const std::size_t address = static_cast<std::size_t>(arg(0) | (arg(1) << 8));
        const std::size_t count = std::min<std::size_t>(arg(2), 255 - 10);
        Bytes out{cfgData, arg(0), arg(1), static_cast<std::uint8_t>(count)};
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(m_eeprom[(address + i) % m_eeprom.size()]);
        reply(std::move(out));
        break;
    }
    case cfgWriteEE: {
        const std::size_t address = static_cast<std::size_t>(arg(0) | (arg(1) << 8));
        const std::size_t count = std::min<std::size_t>(arg(2), p.size() >= 3 ? p.size() - 3 : 0);
        for (std::size_t i = 0; i < count; ++i)
            m_eeprom[(address + i) % m_eeprom.size()] = p[3 + i];
        reply({cfgOK});
        break;
    }
    case cfgGetVersion:
        reply({cfgVersion, 23, 6, 1});
        break;
    case cfgInitConfig:
        reply({arg(0) == link::kConfigMagic1 && arg(1) == link::kConfigMagic2 ? cfgOK : cfgFailed});
        break;
    case cfgStopConfig:
    case cfgPing:
        reply({cfgOK});
        break;
    case cfgEraseFlash:
        bus.transmit(BuildBusMessage(kWait, to, m_address, uid, {kEraseWaitMs}), nowMs + kAnswerDelayMs);
        reply({cfgOK}, kEraseWaitMs);
        break;
    default:
        reply({cfgNotSupported});
        break;
    }
}

} // namespace lumo::sim
