/*
 * Simulates the devices on the bus: each keeps its own state and one or more Schedules, and on
 * tick drains every due event, transmitting messages stamped with the event time plus small
 * offsets that keep their order. receive reacts only to messages addressed to the device and
 * answers to the sender with the sender's UID a few milliseconds later. The devices also talk to
 * each other: the button panel commands the relay and dimmer and questions the thermostat, and the
 * controller runs configuration rounds against a ConfigDevice, questions the sensor and writes
 * dimmer parameters. Most schedules are seeded from the device address, so each device's traffic
 * repeats from run to run.
 */
#include "sim/VirtualDevices.h"

#include "bus/BusMessage.h"
#include "bus/DeviceConstants.h"
#include "bus/MessageValues.h"
#include "bus/SingleFloat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumo::sim {

// Where the fields of a message sit, from the bus model.
using bus::posExtendedEid, bus::posKind, bus::posKomu, bus::posOdkud, bus::posParams, bus::posSubCommand, bus::posUid,
    bus::posValue;

namespace {
// Question types and configuration sub-commands as the devices' firmware knows them
// (the message kinds come from the shared bus message model).
enum : std::uint8_t {
    quStatus = 1,
    quData = 2,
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

// Four bytes, low byte first (Long values, Extended wide values).
void appendLowFirst(Bytes& out, std::uint32_t v)
{
    // Example: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// IEEE single, low byte first (Double values, Extended float values).
void appendFloat(Bytes& out, float value) { appendLowFirst(out, bus::SingleToBits(value)); }

float readFloat(const Bytes& m, std::size_t at)
{
    // The caller must make sure m[at] through m[at + 3] exist.
    return static_cast<float>(bus::BytesToSingle(m[at], m[at + 1], m[at + 2], m[at + 3]));
}

// Parameters of an Extended message: the EID (low byte first), then the values.
Bytes extended(std::uint16_t eid, std::initializer_list<std::uint8_t> values = {})
{
    Bytes p;
    p.reserve(2 + values.size());
    // Example: EID 0x0102 goes out as 02 01.
    p.push_back(static_cast<std::uint8_t>(eid));
    p.push_back(static_cast<std::uint8_t>(eid >> 8));
    for (std::uint8_t v : values)
        p.push_back(v);
    return p;
}

Bytes extendedFloat(std::uint16_t eid, float value)
{
    Bytes p = extended(eid);
    appendFloat(p, value);
    return p;
}

Bytes extendedLong(std::uint16_t eid, std::uint32_t value)
{
    Bytes p = extended(eid);
    appendLowFirst(p, value);
    return p;
}

Bytes doubleValue(std::uint8_t id, float value)
{
    Bytes p{id};
    appendFloat(p, value);
    return p;
}

// A Question addressed to this device, with its type (0 when it has none).
bool isQuestionFor(const Bytes& m, std::uint8_t address, std::uint8_t& type)
{
    if (m[posKind] != bus::kindQuestion || m[posKomu] != address)
        return false;
    // The last byte is the check sum, so the type is read only when a parameter byte stands before
    // it.
    type = m.size() > posParams + 1 ? m[posParams] : 0;
    return true;
}

// Rounded to tenths, as the sensors measure.
float tenths(float v) { return std::round(v * 10.0f) / 10.0f; }
} // namespace

// ---- Helpers ---------------------------------------------------------------------------

std::uint32_t DeviceRandom::next()
{
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

std::int64_t DeviceRandom::between(std::int64_t lo, std::int64_t hi)
{
    // An empty or reversed range gives lo.
    if (hi <= lo)
        return lo;
    // The range is inclusive, e.g. between(-6, 6) yields one of 13 values.
    return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
}

Schedule::Schedule(std::int64_t firstMs, std::int64_t periodMs, std::int64_t jitterMs, std::uint32_t seed)
    : m_firstMs(std::max<std::int64_t>(firstMs, 0)), m_periodMs(std::max<std::int64_t>(periodMs, 1)),
      m_jitterMs(std::clamp<std::int64_t>(jitterMs, 0, m_periodMs / 2)), m_random(seed)
{
}

bool Schedule::due(std::int64_t nowMs, std::int64_t& atMs)
{
    if (m_baseMs < 0)
        m_baseMs = m_nextMs = nowMs + m_firstMs;
    if (nowMs < m_nextMs)
        return false;
    if (nowMs - m_nextMs > 3 * m_periodMs)
        m_baseMs = m_nextMs = nowMs;
    atMs = m_nextMs;
    // The base advances by whole periods and jitter is added to it afresh each time, so jitter
    // never accumulates; e.g. first 500, period 3000: due at 500, next near 3500 ± jitter.
    m_baseMs += m_periodMs;
    m_nextMs = m_baseMs + (m_jitterMs == 0 ? 0 : m_random.between(-m_jitterMs, m_jitterMs));
    return true;
}

// ---- Thermostat ------------------------------------------------------------------------

ThermostatDevice::ThermostatDevice(std::uint8_t address, std::int64_t periodMs, std::uint8_t target,
                                   std::uint8_t heater)
    : m_address(address), m_target(target), m_heater(heater),
      m_schedule(std::min<std::int64_t>(450, periodMs), periodMs)
{
}

void ThermostatDevice::tick(std::int64_t nowMs, BusPort& bus)
{
    std::int64_t at = 0;
    // Looped so a long time step yields every event it covers, each at its own scheduled time.
    while (m_schedule.due(nowMs, at)) {
        // A slow triangle between 20.0 and 23.0 degrees, 0.25 a step.
        static constexpr int kSteps = 12;
        const int phase = m_step % (2 * kSteps);
        // Phase 12 gives the peak 23.0; phase 18 gives 24 − 18 = 6 steps, 21.5.
        m_temperature = 20.0f + 0.25f * static_cast<float>(phase < kSteps ? phase : 2 * kSteps - phase);
        bus.transmit(buildBusMessage(bus::kindDouble, m_target, m_address, 0, doubleValue(1, m_temperature)), at);
        // Every fifth report (steps 2, 7, 12, ...) also goes out as an Extended value 15 ms later.
        if (m_step % 5 == 2)
            bus.transmit(buildBusMessage(bus::kindExtended, m_target, m_address, 0,
                                         extendedFloat(eidTemperature, m_temperature)),
                         at + 15);
        ++m_step;
        if (m_heater != 0) {
            // Hysteresis: heating turns on at 20.5 or below, off at 22.5 or above, and keeps its
            // state in between; only a change is sent.
            const bool heat = m_temperature <= 20.5f ? true : m_temperature >= 22.5f ? false : m_heating;
            if (heat != m_heating) {
                m_heating = heat;
                bus.transmit(buildBusMessage(bus::kindByte, m_heater, m_address, 0, {1, m_heating ? std::uint8_t{1} : std::uint8_t{0}}),
                             at + 4);
            }
        }
    }
}

void ThermostatDevice::receive(const Bytes& m, std::int64_t nowMs, BusPort& bus)
{
    std::uint8_t type = 0;
    if (!isQuestionFor(m, m_address, type))
        return;
    // Answer: D0 = the kind of the value that follows.
    const Bytes answer = type == quStatus ? Bytes{bus::kindByte, m_heating ? std::uint8_t{1} : std::uint8_t{0}}
                                          : doubleValue(bus::kindDouble, m_temperature);
    bus.transmit(buildBusMessage(bus::kindAnswer, m[posOdkud], m_address, m[posUid], answer), nowMs + 3);
}

// ---- Relay -------------------------------------------------------------------------------

RelayDevice::RelayDevice(std::uint8_t address, std::int64_t periodMs, std::uint8_t target)
    : m_address(address), m_target(target), m_schedule(std::min<std::int64_t>(700, periodMs), periodMs)
{
}

void RelayDevice::setState(std::uint8_t state)
{
    // Only real changes count, so setting the same state again is not a switching.
    if (state != m_state)
        ++m_switchings;
    m_state = state;
}

void RelayDevice::tick(std::int64_t nowMs, BusPort& bus)
{
    std::int64_t at = 0;
    while (m_schedule.due(nowMs, at)) {
        ++m_reports;
        // Reports 1, 4, 7, ... flip the state before it is sent.
        if (m_reports % 3 == 1)
            setState(m_state ^ 1); // someone flips the wall switch now and then
        bus.transmit(buildBusMessage(bus::kindByte, m_target, m_address, 0, {1, m_state}), at);
        // Reports 4, 8, ... add the switch count as a Long; reports 2, 6, ... the state as an
        // Extended value; reports 5, 11, ... also send the output set.
        if (m_reports % 4 == 0) {
            Bytes count{1};
            appendLowFirst(count, m_switchings);
            bus.transmit(buildBusMessage(bus::kindLong, m_target, m_address, 0, count), at + 15);
        } else if (m_reports % 4 == 2) {
            bus.transmit(buildBusMessage(bus::kindExtended, m_target, m_address, 0, extended(eidRelayState, {m_state})),
                         at + 15);
        }
        if (m_reports % 6 == 5) {
            // Count of values (channel and four outputs), channel 1, the outputs.
            bus.transmit(buildBusMessage(bus::kindExtended, m_target, m_address, 0,
                                         extended(eidOutputSet, {5, 1, m_state, 0, 1, 0})),
                         at + 30);
        }
    }
}

void RelayDevice::receive(const Bytes& m, std::int64_t nowMs, BusPort& bus)
{
    std::uint8_t type = 0;
    if (isQuestionFor(m, m_address, type)) {
        bus.transmit(buildBusMessage(bus::kindAnswer, m[posOdkud], m_address, m[posUid], {bus::kindByte, m_state}), nowMs + 3);
        return;
    }
    // The command must be long enough to hold its value byte; the value is stored as sent, not
    // limited to 0 or 1.
    if (m[posKind] != bus::kindByte || m[posKomu] != m_address || m.size() < 8)
        return;
    setState(m[posValue]);
    // Accept: type = the accepted kind, value = the new state.
    bus.transmit(buildBusMessage(bus::kindAccept, m[posOdkud], m_address, m[posUid], {bus::kindByte, m_state}), nowMs + 2);
    bus.transmit(buildBusMessage(bus::kindByte, m_target, m_address, 0, {1, m_state}), nowMs + 5);
}

// ---- Configurable device -------------------------------------------------------------

ConfigDevice::ConfigDevice(std::uint8_t address, std::uint16_t devType)
    : m_address(address), m_devType(devType), m_eeprom(1024)
{
    // Each byte is (i·7 + 3) mod 256, e.g. address 1 holds 10, so read-back data is predictable.
    for (std::size_t i = 0; i < m_eeprom.size(); ++i)
        m_eeprom[i] = static_cast<std::uint8_t>(i * 7 + 3);
}

void ConfigDevice::tick(std::int64_t, BusPort&) {}

void ConfigDevice::receive(const Bytes& m, std::int64_t nowMs, BusPort& bus)
{
    if (m[posKind] != bus::kindConfig || m[posKomu] != m_address || m.size() < 7)
        return;
    const std::uint8_t to = m[posOdkud];
    const std::uint8_t uid = m[posUid];
    // Parameters between the sub-command and the check sum.
    const Bytes p(m.begin() + 6, m.end() - 1);
    // Missing arguments read as 0.
    auto arg = [&p](std::size_t i) -> std::uint8_t { return i < p.size() ? p[i] : 0; };
    auto reply = [&](Bytes params, std::int64_t delayMs = kAnswerDelayMs) {
        bus.transmit(buildBusMessage(bus::kindConfigAnswer, to, m_address, uid, params), nowMs + delayMs);
    };
    auto announce = [&](std::uint8_t waitMs) {
        bus.transmit(buildBusMessage(bus::kindWait, to, m_address, uid, {waitMs}), nowMs + kAnswerDelayMs);
    };
    const std::uint8_t sub = m[posSubCommand];
    switch (sub) {
    case cfgGetID:
        reply({cfgID, static_cast<std::uint8_t>(m_devType), static_cast<std::uint8_t>(m_devType >> 8)});
        break;
    case cfgReadEE: {
        // The address is low byte first and wraps modulo the 1024-byte EEPROM, as does the count.
        const std::size_t address = static_cast<std::size_t>(arg(0) | (arg(1) << 8));
        // Counts are capped at 245 bytes.
        const std::size_t count = std::min<std::size_t>(arg(2), 255 - 10);
        Bytes out{cfgData, arg(0), arg(1), static_cast<std::uint8_t>(count)};
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(m_eeprom[(address + i) % m_eeprom.size()]);
        // A long read announces its wait with a Wait message first and sends the data after
        // kLongReadWaitMs.
        if (count > kShortReadBytes) {
            announce(kLongReadWaitMs);
            reply(std::move(out), kLongReadWaitMs);
        } else {
            reply(std::move(out));
        }
        break;
    }
    case cfgWriteEE: {
        const std::size_t address = static_cast<std::size_t>(arg(0) | (arg(1) << 8));
        // The count is limited to the data bytes actually present after the address and count.
        const std::size_t count = std::min<std::size_t>(arg(2), p.size() >= 3 ? p.size() - 3 : 0);
        for (std::size_t i = 0; i < count; ++i)
            m_eeprom[(address + i) % m_eeprom.size()] = p[3 + i];
        reply({cfgOK});
        break;
    }
    case cfgGetVersion:
        reply({cfgVersion, kVersion[0], kVersion[1], kVersion[2], kVersion[3]});
        break;
    case cfgInitConfig:
        // Both magic bytes must match; anything else is answered with cfgFailed.
        reply({arg(0) == bus::kConfigMagic1 && arg(1) == bus::kConfigMagic2 ? cfgOK : cfgFailed});
        break;
    case cfgStopConfig:
    case cfgPing:
        reply({cfgOK});
        break;
    case cfgEraseFlash:
        announce(kEraseWaitMs);
        reply({cfgOK}, kEraseWaitMs);
        break;
    default:
        reply({cfgNotSupported});
        break;
    }
}

// ---- Humidity sensor -------------------------------------------------------------------

HumiditySensorDevice::HumiditySensorDevice(std::uint8_t address, std::uint8_t target)
    : m_address(address), m_target(target), m_schedule(500, 3000, 500, address)
{
}

void HumiditySensorDevice::tick(std::int64_t nowMs, BusPort& bus)
{
    std::int64_t at = 0;
    while (m_schedule.due(nowMs, at)) {
        ++m_reports;
        // Reports 7, 20, 33, ... send an error first and the value 10 ms later.
        if (m_reports % 13 == 7) {
            // Condensation on the sensor: the error first, the (still usable) value after it.
            bus.transmit(buildBusMessage(bus::kindError, m_target, m_address, 0, {kSensorError}), at);
            at += 10;
        }
        // A step of −0.6 to +0.6, then clamped to 35..65 and rounded to tenths.
        const float step = static_cast<float>(m_schedule.random().between(-6, 6)) / 10.0f;
        m_humidity = tenths(std::clamp(m_humidity + step, 35.0f, 65.0f));
        bus.transmit(buildBusMessage(bus::kindDouble, m_target, m_address, 0, doubleValue(2, m_humidity)), at);
        // Reports 1, 5, 9, ... also send the value as an Extended message 20 ms later.
        if (m_reports % 4 == 1)
            bus.transmit(buildBusMessage(bus::kindExtended, m_target, m_address, 0, extendedFloat(eidHumidity, m_humidity)),
                         at + 20);
    }
}

void HumiditySensorDevice::receive(const Bytes& m, std::int64_t nowMs, BusPort& bus)
{
    std::uint8_t type = 0;
    if (!isQuestionFor(m, m_address, type))
        return;
    // Every question is answered with the humidity, whatever its type.
    bus.transmit(buildBusMessage(bus::kindAnswer, m[posOdkud], m_address, m[posUid], doubleValue(bus::kindDouble, m_humidity)),
                 nowMs + 3);
}

// ---- Dimmer ----------------------------------------------------------------------------

DimmerDevice::DimmerDevice(std::uint8_t address, std::uint8_t target)
    : m_address(address), m_target(target), m_runTime(1000, 10'000, 1000, address)
{
}

void DimmerDevice::tick(std::int64_t nowMs, BusPort& bus)
{
    while (m_rampNextMs >= 0 && nowMs >= m_rampNextMs) {
        // The level moves at most 10 per step toward the goal, e.g. 0 to 25 goes 10, 20, 25;
        // m_rampNextMs of -1 means no ramp.
        m_level = m_goal > m_level ? static_cast<std::uint8_t>(std::min(m_goal - m_level, 10) + m_level)
                                   : static_cast<std::uint8_t>(m_level - std::min(m_level - m_goal, 10));
        bus.transmit(buildBusMessage(bus::kindExtended, m_target, m_address, 0, extended(eidBrightness, {m_level})),
                     m_rampNextMs);
        m_rampNextMs = m_level == m_goal ? -1 : m_rampNextMs + kRampStepMs;
    }
    std::int64_t at = 0;
    while (m_runTime.due(nowMs, at)) {
        // Ten seconds are added only when the light is on at report time, matching the 10-second
        // period.
        if (m_level > 0)
            m_litSeconds += 10;
        bus.transmit(buildBusMessage(bus::kindExtended, m_target, m_address, 0, extendedLong(eidRunTime, m_litSeconds)), at);
    }
}

void DimmerDevice::receive(const Bytes& m, std::int64_t nowMs, BusPort& bus)
{
    if (m[posKomu] != m_address)
        return;
    if (m[posKind] == bus::kindByte && m.size() >= 8) {
        // The goal is capped at 100, and the Accept carries the capped value.
        m_goal = std::min<std::uint8_t>(m[posValue], 100);
        bus.transmit(buildBusMessage(bus::kindAccept, m[posOdkud], m_address, m[posUid], {bus::kindByte, m_goal}), nowMs + 2);
        // A running ramp is not restarted; it picks up the new goal at its next step.
        if (m_goal != m_level && m_rampNextMs < 0)
            m_rampNextMs = nowMs + kRampStepMs;
    } else if (m[posKind] == bus::kindExtended && m.size() >= 9 && m[posExtendedEid] == (eidWriteParameter & 0xFF) &&
               m[posExtendedEid + 1] == (eidWriteParameter >> 8)) {
        // Accept of the parameter write: the accepted kind, the value written (the last
        // parameter byte).
        bus.transmit(buildBusMessage(bus::kindAccept, m[posOdkud], m_address, m[posUid], {bus::kindExtended, m[m.size() - 2]}),
                     nowMs + 2);
    }
}

// ---- Button panel -------------------------------------------------------------------------

ButtonPanelDevice::ButtonPanelDevice(std::uint8_t address, std::uint8_t relayAddress, std::uint8_t dimmerAddress,
                                     std::uint8_t thermostatAddress)
    : m_address(address), m_relay(relayAddress), m_dimmer(dimmerAddress), m_thermostat(thermostatAddress),
      m_presses(800, 7000, 2000, address), m_nameReports(1500, 30'000, 2000, address + 1u)
{
}

void ButtonPanelDevice::press(std::int64_t at, BusPort& bus)
{
    static constexpr std::uint8_t kDimLevels[] = {80, 30, 100, 0};
    const std::uint8_t uid = ++m_uid;
    // Presses cycle: question the thermostat, toggle the relay with its LED, set the dimmer,
    // question the relay.
    switch (m_pressCount % 4) {
    case 0:
        bus.transmit(buildBusMessage(bus::kindQuestion, m_thermostat, m_address, uid, {quData}), at);
        break;
    case 1: {
        m_lightOn = !m_lightOn;
        m_leds = static_cast<std::uint8_t>((m_leds & ~1u) | (m_lightOn ? 1u : 0u));
        bus.transmit(buildBusMessage(bus::kindByte, m_relay, m_address, uid, {1, m_lightOn ? std::uint8_t{1} : std::uint8_t{0}}),
                     at);
        Bytes leds{6};
        for (int i = 0; i < 6; ++i)
            leds.push_back((m_leds >> i) & 1u);
        bus.transmit(buildBusMessage(bus::kindArray, 0, m_address, 0, leds), at + 30);
        break;
    }
    case 2: {
        // Dimmer presses are counts 2, 6, 10, 14, so m_pressCount / 4 walks 80, 30, 100, 0 and
        // repeats.
        const std::uint8_t level = kDimLevels[(m_pressCount / 4) % 4];
        m_leds = static_cast<std::uint8_t>((m_leds & ~2u) | (level > 0 ? 2u : 0u));
        bus.transmit(buildBusMessage(bus::kindByte, m_dimmer, m_address, uid, {1, level}), at);
        break;
    }
    default:
        bus.transmit(buildBusMessage(bus::kindQuestion, m_relay, m_address, uid, {quStatus}), at);
        break;
    }
    ++m_pressCount;
    // The pulse count is sent after the increment, so it includes this press.
    bus.transmit(buildBusMessage(bus::kindExtended, 0, m_address, 0, extendedLong(eidPulseCount, m_pressCount)), at + 40);
}

void ButtonPanelDevice::tick(std::int64_t nowMs, BusPort& bus)
{
    std::int64_t at = 0;
    while (m_presses.due(nowMs, at))
        press(at, bus);
    while (m_nameReports.due(nowMs, at)) {
        static constexpr char kName[] = "Panel obývák";
        // Count of values (the text bytes and the zero byte), the text, the zero byte.
        Bytes p = extended(eidDeviceName, {static_cast<std::uint8_t>(sizeof kName)});
        p.insert(p.end(), kName, kName + sizeof kName);
        bus.transmit(buildBusMessage(bus::kindExtended, 0, m_address, 0, p), at);
    }
}

void ButtonPanelDevice::receive(const Bytes& m, std::int64_t nowMs, BusPort& bus)
{
    // The thermostat's temperature: onto the display, and to the bus as text.
    if (m[posKind] != bus::kindAnswer || m[posKomu] != m_address || m[posOdkud] != m_thermostat || m.size() < 11 ||
        m[posParams] != bus::kindDouble)
        return;
    char text[40];
    std::snprintf(text, sizeof text, "Obývák %.1f °C", static_cast<double>(readFloat(m, 6)));
    m_display = text;
    // The text is broadcast without its zero byte.
    bus.transmit(buildBusMessage(bus::kindText, 0, m_address, 0, Bytes(m_display.begin(), m_display.end())), nowMs + 20);
}

// ---- Central unit --------------------------------------------------------------------

ControllerDevice::ControllerDevice(std::uint8_t address, std::uint8_t configAddress, std::uint8_t sensorAddress,
                                   std::uint8_t dimmerAddress)
    : m_address(address), m_config(configAddress), m_sensor(sensorAddress), m_dimmer(dimmerAddress),
      m_configRounds(900, 12'000, 2000, address), m_questions(550, 8000, 1000, address + 1u),
      m_runTime(650, 10'000), m_line(1200, 20'000, 2000, address + 2u), m_segments(2500, 15'000, 1500, address + 3u),
      m_parameters(6000, 25'000, 3000, address + 4u)
{
}

// One command of a configuration round: identity, version, then a block of EEPROM
// (every other round a long one, which the device announces with a Wait).
void ControllerDevice::sendConfigStep(std::int64_t atMs, BusPort& bus)
{
    Bytes params;
    switch (m_configStep) {
    case 0: params = {cfgGetID}; break;
    case 1: params = {cfgGetVersion}; break;
    default: {
        // Even rounds read 8 bytes, odd rounds 24.
        const std::uint8_t count = m_rounds % 2 == 0 ? 8 : 24;
        params = {cfgReadEE, static_cast<std::uint8_t>(m_eeAddress), static_cast<std::uint8_t>(m_eeAddress >> 8),
                  count};
        break;
    }
    }
    bus.transmit(buildBusMessage(bus::kindConfig, m_config, m_address, ++m_uid, params), atMs);
}

void ControllerDevice::tick(std::int64_t nowMs, BusPort& bus)
{
    // Run time is measured from the first tick.
    if (m_startMs < 0)
        m_startMs = nowMs;
    std::int64_t at = 0;
    while (m_configRounds.due(nowMs, at)) {
        // A round whose answer never came is given up.
        m_configStep = 0;
        sendConfigStep(at, bus);
    }
    while (m_questions.due(nowMs, at))
        bus.transmit(buildBusMessage(bus::kindQuestion, m_sensor, m_address, ++m_uid, {quData}), at);
    while (m_runTime.due(nowMs, at)) {
        // Running since three days before the simulation started, in seconds.
        Bytes p{1};
        // Example: at 10,650 ms after start, 259,200 + 10 = 259,210 seconds.
        appendLowFirst(p, static_cast<std::uint32_t>(3 * 86'400 + (at - m_startMs) / 1000));
        bus.transmit(buildBusMessage(bus::kindLong, 0, m_address, 0, p), at);
    }
    while (m_line.due(nowMs, at)) {
        // Line 1: voltage and current, as the supply's converter reads them.
        bus.transmit(buildBusMessage(bus::kindLine, 0, m_address, 0,
                                     {1, static_cast<std::uint8_t>(m_line.random().between(0xB0, 0xB8)),
                                      static_cast<std::uint8_t>(m_line.random().between(0x20, 0x30))}),
                     at);
    }
    while (m_segments.due(nowMs, at)) {
        // Count of values (the number and four loads), four line segments' loads.
        Bytes p = extended(eidValueArray, {5, 4});
        for (int i = 0; i < 4; ++i)
            p.push_back(static_cast<std::uint8_t>(m_segments.random().between(10, 90)));
        bus.transmit(buildBusMessage(bus::kindExtended, 0, m_address, 0, p), at);
    }
    while (m_parameters.due(nowMs, at)) {
        // Count of values (address and value), parameter 0x0012 (ramp speed), the value.
        const auto value = static_cast<std::uint8_t>(m_parameters.random().between(1, 9));
        bus.transmit(buildBusMessage(bus::kindExtended, m_dimmer, m_address, ++m_uid,
                                     extended(eidWriteParameter, {2, 0x00, 0x12, value})),
                     at);
    }
}

void ControllerDevice::receive(const Bytes& m, std::int64_t nowMs, BusPort& bus)
{
    // m_configStep below 0 means no round is waiting.
    if (m_configStep < 0 || m[posKind] != bus::kindConfigAnswer || m[posKomu] != m_address || m[posOdkud] != m_config ||
        m.size() < 7)
        return;
    static constexpr std::uint8_t kExpected[] = {cfgID, cfgVersion, cfgData};
    // An answer with another sub-command than the one expected for the current step is ignored,
    // and the round keeps waiting.
    if (m[posSubCommand] != kExpected[m_configStep])
        return;
    if (m_configStep < 2) {
        ++m_configStep;
        // Steps 0 and 1 send the next command kCommandGapMs after the answer.
        sendConfigStep(nowMs + kCommandGapMs, bus);
        return;
    }
    // The address advances by the block just read, using m_rounds before it is increased so the
    // size matches the request; e.g. 1016 + 24 wraps to 16.
    m_eeAddress = static_cast<std::uint16_t>((m_eeAddress + (m_rounds % 2 == 0 ? 8 : 24)) % 1024);
    ++m_rounds;
    m_configStep = -1;
}

} // namespace lumo::sim
