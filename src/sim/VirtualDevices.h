#pragma once
#include "sim/VirtualBusDevice.h"

#include <cstdint>

// The simulated bus devices that make --simulate look like a live installation.
namespace lumo::sim {

// Sends a Double (kind 11, DoubleID 1) with a slowly wandering temperature every period.
class ThermostatDevice final : public VirtualBusDevice {
public:
    ThermostatDevice(std::uint8_t address, std::int64_t periodMs = 2000, std::uint8_t target = 0);
    std::uint8_t address() const override { return m_address; }
    std::string name() const override { return "thermostat"; }
    void tick(std::int64_t nowMs, BusPort& bus) override;
    void receive(const Bytes& message, std::int64_t nowMs, BusPort& bus) override;
    float temperature() const { return m_temperature; }

private:
    std::uint8_t m_address, m_target;
    std::int64_t m_periodMs, m_nextMs = -1;
    float m_temperature = 21.5f;
    int m_step = 0;
};

// Reports its output state as a Byte message (ByteID 1) every period; a Byte message
// addressed to it sets the state and is answered with an Accept and a fresh report.
class RelayDevice final : public VirtualBusDevice {
public:
    RelayDevice(std::uint8_t address, std::int64_t periodMs = 3000, std::uint8_t target = 0);
    std::uint8_t address() const override { return m_address; }
    std::string name() const override { return "relay"; }
    void tick(std::int64_t nowMs, BusPort& bus) override;
    void receive(const Bytes& message, std::int64_t nowMs, BusPort& bus) override;
    std::uint8_t state() const { return m_state; }

private:
    std::uint8_t m_address, m_target;
    std::int64_t m_periodMs, m_nextMs = -1;
    std::uint8_t m_state = 0;
};

// Answers Config messages addressed to it with ConfigAnswers: cfgGetID -> cfgID
// (DevType, high byte first), cfgReadEE -> cfgData (address lo/hi, count, bytes of its
// EEPROM), cfgWriteEE -> cfgOK, cfgGetVersion -> cfgVersion, cfgInitConfig with the
// magic bytes / cfgStopConfig / cfgPing -> cfgOK, anything else -> cfgNotSupported.
// Slow commands (cfgEraseFlash) first send a Wait message.
class ConfigDevice final : public VirtualBusDevice {
public:
    explicit ConfigDevice(std::uint8_t address, std::uint16_t devType = 0x0102);
    std::uint8_t address() const override { return m_address; }
    std::string name() const override { return "config"; }
    void tick(std::int64_t nowMs, BusPort& bus) override;
    void receive(const Bytes& message, std::int64_t nowMs, BusPort& bus) override;
    std::vector<std::uint8_t>& eeprom() { return m_eeprom; }

    // Answers leave this long after the command (ms).
    static constexpr std::int64_t kAnswerDelayMs = 2;
    // The wait time announced before a flash erase (ms).
    static constexpr std::uint8_t kEraseWaitMs = 150;

private:
    std::uint8_t m_address;
    std::uint16_t m_devType;
    std::vector<std::uint8_t> m_eeprom;
};

} // namespace lumo::sim
