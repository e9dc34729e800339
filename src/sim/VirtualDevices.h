#pragma once
#include "sim/VirtualBusDevice.h"

#include <cstdint>
#include <string>

// The simulated bus devices that make --simulate look like a live installation.
//
// Extended messages carry identifiers (EIDs) of the installation's own numbering; the
// sample name table data/Extended.txt describes the same numbers, so the log names them:
//   1 Stav relé (byte)       2 Jas (byte)              3 Teplota (float)
//   4 Vlhkost (float)        5 Čítač impulzů (long)    6 Doba provozu (long)
//   7 Zápis parametru: count, address (2 bytes, high first), value
//   8 Jméno zařízení: count, text, zero byte
//   9 Pole hodnot: count, number of values, values
//  10 Sada výstupů: count, channel, one state byte per output
namespace lumo::sim {

enum ExtendedId : std::uint16_t {
    eidRelayState = 1,
    eidBrightness = 2,
    eidTemperature = 3,
    eidHumidity = 4,
    eidPulseCount = 5,
    eidRunTime = 6,
    eidWriteParameter = 7,
    eidDeviceName = 8,
    eidValueArray = 9,
    eidOutputSet = 10,
};

// Deterministic variation for the devices (xorshift32): the same seed gives the same
// traffic on every run and every platform.
class DeviceRandom {
public:
    explicit DeviceRandom(std::uint32_t seed) : m_state(seed != 0 ? seed : 0x9E3779B9u) {}
    std::uint32_t next();
    // A value from lo to hi, both included (lo <= hi).
    std::int64_t between(std::int64_t lo, std::int64_t hi);
    bool chance(unsigned percent) { return next() % 100 < percent; }

private:
    std::uint32_t m_state;
};

// Times of a periodic report: the first firstMs after the device first sees the clock,
// then every periodMs, each but the first moved by up to jitterMs either way (at most
// half the period, so reports never swap). The jitter has its own seeded stream, so the
// times depend on nothing but the seed. After a long jump of the clock (nobody asked the
// configurator for a while) it picks up from the present instead of replaying
// everything it missed.
class Schedule {
public:
    Schedule(std::int64_t firstMs, std::int64_t periodMs, std::int64_t jitterMs = 0, std::uint32_t seed = 1);
    // True, with the report's time in atMs, while a report is due by nowMs.
    bool due(std::int64_t nowMs, std::int64_t& atMs);
    // The same stream, for the contents of the report just due: what a report says then
    // depends on nothing but the seed and the count of reports either.
    DeviceRandom& random() { return m_random; }

private:
    std::int64_t m_firstMs, m_periodMs, m_jitterMs;
    DeviceRandom m_random;
    std::int64_t m_baseMs = -1; // the next report's time before its jitter
    std::int64_t m_nextMs = -1;
};

// Sends a Double (kind 11, DoubleID 1) with a slowly wandering temperature every period.
// With a heater address it switches that relay (Byte, ByteID 1) on at 20.5 degrees and
// below and off at 22.5 and above. Answers a Question for data (quData) with its
// temperature (Answer Double) and one for status (quStatus) with its heating (Answer Byte).
class ThermostatDevice final : public VirtualBusDevice {
public:
    ThermostatDevice(std::uint8_t address, std::int64_t periodMs = 2000, std::uint8_t target = 0,
                     std::uint8_t heater = 0);
    std::uint8_t address() const override { return m_address; }
    std::string name() const override { return "thermostat"; }
    void tick(std::int64_t nowMs, BusPort& bus) override;
    void receive(const Bytes& message, std::int64_t nowMs, BusPort& bus) override;
    float temperature() const { return m_temperature; }
    bool heating() const { return m_heating; }

private:
    std::uint8_t m_address, m_target, m_heater;
    Schedule m_schedule;
    float m_temperature = 21.5f;
    int m_step = 0;
    bool m_heating = false;
};

// Reports its output state as a Byte message (ByteID 1) every period (every third time
// somebody has just flipped the wall switch); a Byte message addressed to it sets the
// state and is answered with an Accept and a fresh report. Some reports are followed by
// its switching count (Long, LongID 1), by the state as an Extended "relay state" or by
// its four outputs (Extended "output set"). Answers a Question with its state (Answer
// Byte).
class RelayDevice final : public VirtualBusDevice {
public:
    RelayDevice(std::uint8_t address, std::int64_t periodMs = 3000, std::uint8_t target = 0);
    std::uint8_t address() const override { return m_address; }
    std::string name() const override { return "relay"; }
    void tick(std::int64_t nowMs, BusPort& bus) override;
    void receive(const Bytes& message, std::int64_t nowMs, BusPort& bus) override;
    std::uint8_t state() const { return m_state; }

private:
    void setState(std::uint8_t state);

    std::uint8_t m_address, m_target;
    Schedule m_schedule;
    std::uint8_t m_state = 0;
    std::uint32_t m_switchings = 0;
    unsigned m_reports = 0;
};

// Answers Config messages addressed to it with ConfigAnswers: cfgGetID -> cfgID
// (DevType, low byte first: byte 6 + 256 x byte 7, as the log reads it), cfgReadEE ->
// cfgData (address lo/hi, count, bytes of its EEPROM; a block longer than
// kShortReadBytes is announced by a Wait first), cfgWriteEE -> cfgOK, cfgGetVersion ->
// cfgVersion (version byte, then year - 2000, month, day: bytes 7 to 9 as the log reads
// them), cfgInitConfig with the magic bytes / cfgStopConfig / cfgPing -> cfgOK, anything
// else -> cfgNotSupported. Slow commands (cfgEraseFlash) first send a Wait message.
class ConfigDevice final : public VirtualBusDevice {
public:
    // 0x0021: "Reléový modul RM-8" in the sample DevTypes.txt.
    explicit ConfigDevice(std::uint8_t address, std::uint16_t devType = 0x0021);
    std::uint8_t address() const override { return m_address; }
    std::string name() const override { return "config"; }
    void tick(std::int64_t nowMs, BusPort& bus) override;
    void receive(const Bytes& message, std::int64_t nowMs, BusPort& bus) override;
    std::vector<std::uint8_t>& eeprom() { return m_eeprom; }

    // Answers leave this long after the command (ms).
    static constexpr std::int64_t kAnswerDelayMs = 2;
    // The wait time announced before a flash erase (ms).
    static constexpr std::uint8_t kEraseWaitMs = 150;
    // Reads of more bytes than this announce kLongReadWaitMs first.
    static constexpr std::size_t kShortReadBytes = 16;
    static constexpr std::uint8_t kLongReadWaitMs = 20;
    // cfgVersion: firmware 2 of 15.6.2023.
    static constexpr std::uint8_t kVersion[4] = {2, 23, 6, 15};

private:
    std::uint8_t m_address;
    std::uint16_t m_devType;
    std::vector<std::uint8_t> m_eeprom;
};

// A humidity sensor: the relative humidity (Double, DoubleID 2) every 3 s or so,
// every fourth time also as an Extended "humidity"; now and then a sensor Error (code
// kSensorError) ahead of a report. Answers a Question for data with the humidity
// (Answer Double).
class HumiditySensorDevice final : public VirtualBusDevice {
public:
    explicit HumiditySensorDevice(std::uint8_t address, std::uint8_t target = 0);
    std::uint8_t address() const override { return m_address; }
    std::string name() const override { return "humidity sensor"; }
    void tick(std::int64_t nowMs, BusPort& bus) override;
    void receive(const Bytes& message, std::int64_t nowMs, BusPort& bus) override;
    float humidity() const { return m_humidity; }

    static constexpr std::uint8_t kSensorError = 0x03;

private:
    std::uint8_t m_address, m_target;
    Schedule m_schedule;
    float m_humidity = 48.0f;
    unsigned m_reports = 0;
};

// A dimmer: a Byte message addressed to it (ByteID 1, value = brightness in per cent,
// at most 100) is accepted and the light ramps there in 10 % steps, each step reported
// as an Extended "brightness" (a burst of messages). An Extended "write parameter"
// addressed to it is accepted too. Reports its hours of light (Extended "run time",
// seconds) every 10 s or so.
class DimmerDevice final : public VirtualBusDevice {
public:
    explicit DimmerDevice(std::uint8_t address, std::uint8_t target = 0);
    std::uint8_t address() const override { return m_address; }
    std::string name() const override { return "dimmer"; }
    void tick(std::int64_t nowMs, BusPort& bus) override;
    void receive(const Bytes& message, std::int64_t nowMs, BusPort& bus) override;
    std::uint8_t brightness() const { return m_level; }

    static constexpr std::int64_t kRampStepMs = 80;

private:
    std::uint8_t m_address, m_target;
    Schedule m_runTime;
    std::uint8_t m_level = 0, m_goal = 0;
    std::int64_t m_rampNextMs = -1;
    std::uint32_t m_litSeconds = 3600 * 1234;
};

// A wall panel with buttons and a small display. Somebody presses a button every 5 to
// 9 s; the presses go round: ask the thermostat for its temperature (Question, quData;
// the Answer is shown on the display and sent as a Text message), switch the relay
// (Byte to relayAddress, then the panel's LEDs as an Array), set the dimmer (Byte to
// dimmerAddress), ask the relay for its state (Question, quStatus). Every press is counted
// (Extended "pulse count"); its name (Extended "device name") goes out now and then.
class ButtonPanelDevice final : public VirtualBusDevice {
public:
    ButtonPanelDevice(std::uint8_t address, std::uint8_t relayAddress, std::uint8_t dimmerAddress,
                      std::uint8_t thermostatAddress);
    std::uint8_t address() const override { return m_address; }
    std::string name() const override { return "button panel"; }
    void tick(std::int64_t nowMs, BusPort& bus) override;
    void receive(const Bytes& message, std::int64_t nowMs, BusPort& bus) override;
    const std::string& display() const { return m_display; }

private:
    void press(std::int64_t atMs, BusPort& bus);

    std::uint8_t m_address, m_relay, m_dimmer, m_thermostat;
    Schedule m_presses, m_nameReports;
    std::uint32_t m_pressCount = 0;
    std::uint8_t m_uid = 0;
    bool m_lightOn = false;
    std::uint8_t m_leds = 0;
    std::string m_display;
};

// The installation's central unit, the bus master. Every 12 s or so it reads the
// identity of the configurable device (cfgGetID, cfgGetVersion, then a block of its
// EEPROM, each command sent when the previous answer came); every 8 s or so it asks
// the humidity sensor for its value (Question, quData); it reports its running time
// (Long, LongID 1, seconds) and the bus line (Line: line 1, voltage and current bytes),
// the four line segments (Extended "value array"), and now and then sets a dimmer
// parameter (Extended "write parameter").
class ControllerDevice final : public VirtualBusDevice {
public:
    ControllerDevice(std::uint8_t address, std::uint8_t configAddress, std::uint8_t sensorAddress,
                     std::uint8_t dimmerAddress);
    std::uint8_t address() const override { return m_address; }
    std::string name() const override { return "controller"; }
    void tick(std::int64_t nowMs, BusPort& bus) override;
    void receive(const Bytes& message, std::int64_t nowMs, BusPort& bus) override;

    // Gap between an answer and the next command of a configuration round (ms).
    static constexpr std::int64_t kCommandGapMs = 15;

private:
    void sendConfigStep(std::int64_t atMs, BusPort& bus);

    std::uint8_t m_address, m_config, m_sensor, m_dimmer;
    Schedule m_configRounds, m_questions, m_runTime, m_line, m_segments, m_parameters;
    int m_configStep = -1; // -1: no round under way
    std::uint8_t m_uid = 0x80;
    std::uint16_t m_eeAddress = 0;
    unsigned m_rounds = 0;
    std::int64_t m_startMs = -1;
};

} // namespace lumo::sim
